// What marks each sign out among its look-alikes is one phrase per sign, taken from the handshape
// reference's last column, so that the two phrases of any look-alike pair together say what
// tells them apart; short enough for one line beside a small hand.
#include "model/progress_texts.h"

#include "model/translations.h"

namespace quindle {

namespace {

// One key with its three texts, whose positions match kCodes: text[i] is in the language
// kCodes[i].
struct Row {
    const char* key;
    const char* text[3];  // en, zh-Hant, zh-Hans
};

// The order here and the order of texts in both tables have to change together, or a reader gets
// the wrong language.
const char* const kCodes[3] = {"en", "zh-Hant", "zh-Hans"};

const Row kTexts[] = {
    {"my_progress", {"My progress", "我的進度", "我的进度"}},
    {"review", {"Review", "複習", "复习"}},
    {"new", {"New", "新", "新"}},
    {"weak", {"Weak", "要加油", "要加油"}},
    {"learning", {"Learning", "學習中", "学习中"}},
    {"known", {"Known", "學會了", "学会了"}},
    {"mixed_up", {"Often mixed up", "常常搞混", "常常搞混"}},
    {"no_mixups", {"No mix-ups yet", "還沒有搞混過", "还没有搞混过"}},
    {"right_per_day", {"Right answers per day", "每天答對的題數", "每天答对的题数"}},
    {"nothing_due", {"Nothing to review now", "現在沒有要複習的", "现在没有要复习的"}},
    {"review_done", {"All reviewed, well done!", "全部複習完了，真棒！", "全部复习完了，真棒！"}},
};

// Ids are matched exactly: small letters and the numbers "1" to "10", so "A" finds nothing. Before
// rewording a phrase, read it next to those of its look-alikes: "d" has the thumb make a loop
// because "1" says no loop, "i" says still because "j" draws, and "u" and "v" differ in together
// and spread.
const Row kTells[] = {
    {"a", {"Fist, thumb up at the side", "拳頭，拇指貼在旁邊", "拳头，拇指贴在旁边"}},
    {"b", {"Four fingers up, together", "四指向上併攏", "四指向上并拢"}},
    {"c", {"Curved like a C, a gap", "彎成C，留空隙", "弯成C，留空隙"}},
    {"d", {"Index up, thumb makes a loop", "食指豎起，拇指成圈", "食指竖起，拇指成圈"}},
    {"e", {"Fingertips bent down to thumb", "指尖彎下碰拇指", "指尖弯下碰拇指"}},
    {"f", {"Thumb-index circle, 3 up", "拇指食指成圈，三指豎起", "拇指食指成圈，三指竖起"}},
    {"g", {"Index and thumb point sideways", "食指拇指指向側面", "食指拇指指向侧面"}},
    {"h", {"Two fingers point sideways", "兩指指向側面", "两指指向侧面"}},
    {"i", {"Pinky up, still", "小指豎起，不動", "小指竖起，不动"}},
    {"j", {"Pinky draws a J", "小指畫出J", "小指画出J"}},
    {"k", {"Thumb between two fingers, up", "拇指在兩指間，向上", "拇指在两指间，向上"}},
    {"l", {"Index and thumb make an L", "食指拇指成L形", "食指拇指成L形"}},
    {"m", {"Three fingers over the thumb", "三指蓋住拇指", "三指盖住拇指"}},
    {"n", {"Two fingers over the thumb", "兩指蓋住拇指", "两指盖住拇指"}},
    {"o", {"All tips touch the thumb", "指尖全碰拇指", "指尖全碰拇指"}},
    {"p", {"Like K, pointing down", "像K，指向下", "像K，指向下"}},
    {"q", {"Like G, pointing down", "像G，指向下", "像G，指向下"}},
    {"r", {"Two fingers crossed", "兩指交叉", "两指交叉"}},
    {"s", {"Fist, thumb across the front", "拳頭，拇指橫在前面", "拳头，拇指横在前面"}},
    {"t", {"Thumb tip between index, middle", "拇指尖夾在食指中指間", "拇指尖夹在食指中指间"}},
    {"u", {"Two fingers up, together", "兩指向上併攏", "两指向上并拢"}},
    {"v", {"Two fingers up, spread", "兩指向上分開", "两指向上分开"}},
    {"w", {"Three fingers up, thumb on pinky", "三指豎起，拇指壓小指", "三指竖起，拇指压小指"}},
    {"x", {"Index hooked", "食指彎成鉤", "食指弯成钩"}},
    {"y", {"Thumb and pinky out", "拇指和小指伸出", "拇指和小指伸出"}},
    {"z", {"Index draws a Z", "食指畫出Z", "食指画出Z"}},
    {"1", {"Index up, still, no loop", "食指豎起，不動，不成圈", "食指竖起，不动，不成圈"}},
    {"2", {"Two fingers spread (as V)", "兩指分開（同V）", "两指分开（同V）"}},
    {"3", {"Thumb, index and middle out", "拇指、食指、中指伸出", "拇指、食指、中指伸出"}},
    {"4", {"Four fingers spread, thumb in", "四指分開，拇指收起", "四指分开，拇指收起"}},
    {"5", {"All five spread", "五指張開", "五指张开"}},
    {"6", {"Thumb touches the pinky", "拇指碰小指", "拇指碰小指"}},
    {"7", {"Thumb touches the ring finger", "拇指碰無名指", "拇指碰无名指"}},
    {"8", {"Thumb touches the middle finger", "拇指碰中指", "拇指碰中指"}},
    {"9", {"Thumb touches the index (as F)", "拇指碰食指（同F）", "拇指碰食指（同F）"}},
    {"10", {"Thumb up, shaken", "拇指向上，搖一搖", "拇指向上，摇一摇"}},
};

// Taking the array by reference lets the compiler work out N, so both tables share this search
// without passing a length or ending in a marker row.
template <size_t N>
std::string lookUp(const Row (&rows)[N], const std::string& key, const std::string& lang) {
    for (const Row& r : rows) {
        if (key != r.key) continue;
        // The fallback codes have to be the outer loop, as they come in order of preference. With
        // the loops swapped, "en" at index 0 would be tried first and would win over Chinese
        // whenever the list also holds English. A code that is not in kCodes is passed over and
        // the next one tried.
        for (const std::string& code : languageFallbacks(lang))
            for (int i = 0; i < 3; ++i)
                if (code == kCodes[i]) return r.text[i];
    }
    // Reached for an unknown key, or when none of the fallback codes is in kCodes.
    return "";
}

}  // namespace

std::string progressText(const std::string& key, const std::string& lang) { return lookUp(kTexts, key, lang); }

std::string signTell(const std::string& id, const std::string& lang) { return lookUp(kTells, id, lang); }

}  // namespace quindle
