#include "model/WordTexts.h"

#include "model/Translations.h"

namespace quindle {

namespace {

// Columns run English, Traditional Chinese, Simplified Chinese, Korean, Japanese, Spanish, French,
// German, Norwegian, Italian, Russian, Portuguese. They are told apart by position alone, so a
// text left out would shift those after it into the wrong language. per_second and per_second_one
// differ just in number ("letters/s", "letter/s"); the caller picks between them.
const TextRow kTexts[] = {
    {"prompt",
     {"Type the word, press Enter", "輸入這個字，按 Enter", "输入这个词，按 Enter", "단어를 입력하고 Enter",
      "ことばを入力して Enter", "Escribe la palabra y Enter", "Tape le mot, puis Entrée", "Wort tippen, dann Enter",
      "Skriv ordet, trykk Enter", "Scrivi la parola e Invio", "Введи слово и Enter", "Digite a palavra e Enter"}},
    {"check",
     {"Check", "確定", "确定", "확인", "こたえる", "Comprobar", "Valider", "Prüfen", "Sjekk", "Verifica", "Проверить",
      "Conferir"}},
    {"replay",
     {"Replay", "再看一次", "再看一次", "다시 보기", "もう一度", "Repetir", "Revoir", "Nochmal", "Se igjen", "Rivedi",
      "Ещё раз", "Rever"}},
    {"slower",
     {"Slower", "慢一點", "慢一点", "천천히", "ゆっくり", "Más lento", "Plus lent", "Langsamer", "Saktere", "Più lento",
      "Медленнее", "Mais devagar"}},
    {"skip",
     {"Skip", "跳過", "跳过", "건너뛰기", "とばす", "Saltar", "Passer", "Überspringen", "Hopp over", "Salta",
      "Пропустить", "Pular"}},
    {"next",
     {"Next", "下一個", "下一个", "다음", "つぎへ", "Siguiente", "Suivant", "Weiter", "Neste", "Avanti", "Дальше",
      "Próxima"}},
    {"right",
     {"Right!", "答對了！", "答对了！", "정답!", "せいかい！", "¡Correcto!", "Bravo !", "Richtig!", "Riktig!",
      "Giusto!", "Верно!", "Certo!"}},
    {"wrong",
     {"Not quite", "差一點", "差一点", "아쉬워요", "おしい", "Casi", "Presque", "Fast", "Nesten", "Quasi", "Почти",
      "Quase"}},
    {"you_typed",
     {"You typed", "你輸入", "你输入", "입력", "きみの答え", "Escribiste", "Tu as tapé", "Du hast", "Du skrev",
      "Hai scritto", "Ты ввёл", "Você digitou"}},
    {"the_word",
     {"The word", "正確的字", "正确的词", "정답", "正しいことば", "La palabra", "Le mot", "Das Wort", "Ordet",
      "La parola", "Слово", "A palavra"}},
    {"streak",
     {"In a row", "連續答對", "连续答对", "연속 정답", "れんぞく", "Seguidas", "D'affilée", "In Folge", "På rad",
      "Di fila", "Подряд", "Seguidas"}},
    {"best",
     {"Best", "最快", "最快", "최고", "さいこう", "Récord", "Record", "Bestwert", "Best", "Record", "Рекорд",
      "Recorde"}},
    {"speed",
     {"Speed", "速度", "速度", "속도", "はやさ", "Velocidad", "Vitesse", "Tempo", "Fart", "Velocità", "Скорость",
      "Velocidade"}},
    {"per_second",
     {"letters/s", "字母/秒", "字母/秒", "글자/초", "文字/秒", "letras/s", "lettres/s", "Buchst./s", "bokst./s",
      "lettere/s", "букв/с", "letras/s"}},
    {"per_second_one",
     {"letter/s", "字母/秒", "字母/秒", "글자/초", "文字/秒", "letra/s", "lettre/s", "Buchst./s", "bokst./s",
      "lettera/s", "буква/с", "letra/s"}},
    {"longest",
     {"Letters", "字母數", "字母数", "글자 수", "文字数", "Letras", "Lettres", "Buchstaben", "Bokstaver", "Lettere",
      "Букв", "Letras"}},
    {"words",
     {"Words", "單字", "单词", "단어", "ことば", "Palabras", "Mots", "Wörter", "Ord", "Parole", "Слова", "Palavras"}},
    {"names",
     {"Names", "名字", "名字", "이름", "なまえ", "Nombres", "Prénoms", "Namen", "Navn", "Nomi", "Имена", "Nomes"}},
    {"both",
     {"Both", "都要", "都要", "모두", "りょうほう", "Ambos", "Les deux", "Beides", "Begge", "Entrambi", "Всё",
      "Ambos"}},
    {"autoplay_on",
     {"Autoplay on", "自動播放：開", "自动播放：开", "자동 재생 켬", "じどう：オン", "Automático: sí", "Auto : oui",
      "Automatisch: an", "Automatisk: på", "Automatico: sì", "Автоигра: вкл", "Automático: sim"}},
    {"autoplay_off",
     {"Autoplay off", "自動播放：關", "自动播放：关", "자동 재생 끔", "じどう：オフ", "Automático: no", "Auto : non",
      "Automatisch: aus", "Automatisk: av", "Automatico: no", "Автоигра: выкл", "Automático: não"}},
    {"no_words",
     {"No words to spell", "沒有可以拼的字", "没有可以拼的词", "철자할 단어가 없어요", "ことばがありません",
      "No hay palabras", "Aucun mot à épeler", "Keine Wörter da", "Ingen ord å stave", "Nessuna parola", "Нет слов",
      "Sem palavras"}},
};

}  // namespace

// Collected from the table itself in row order, so a new row shows up here without further work.
std::vector<std::string> wordTextKeys() {
    std::vector<std::string> keys;
    for (const TextRow& r : kTexts) keys.push_back(r.key);
    return keys;
}

const std::vector<std::string>& wordTextLanguages() {
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // good between calls.
    static const std::vector<std::string> codes(std::begin(kLanguageCodes), std::end(kLanguageCodes));
    return codes;
}

// Key "replay" with German, column 7 counted from 0, gives "Nochmal".
std::string wordText(const std::string& key, const std::string& lang) {
    for (const TextRow& r : kTexts)
        if (key == r.key) return r.text[languageColumn(lang)];
    // Reached when no row has the key; the language plays no part in getting here.
    return "";
}

}  // namespace quindle
