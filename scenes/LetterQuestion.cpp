#include "scenes/LetterQuestion.h"

#include <algorithm>
#include <cctype>

#include "engine/Engine.h"
#include "engine/ui/Button.h"

namespace quindle {

namespace {
constexpr float kLabelRoom = 46;     // of the answer button's 65: its blue face, clear of the rim
constexpr float kPictureSize = 200;  // the sign picture, square
}  // namespace

std::vector<std::string> alphabet() {
    std::vector<std::string> out;
    for (char c = 'a'; c <= 'z'; ++c) out.emplace_back(1, c);
    return out;
}

void shuffle_list(std::vector<std::string>& list, eng::Random& random) {
    for (size_t i = list.size(); i >= 2; --i) {
        size_t j = size_t(random.between(1, int(i)));
        std::swap(list[i - 1], list[j - 1]);
    }
}

std::vector<std::string> numbers() {
    std::vector<std::string> out;
    for (int n = 1; n <= 10; ++n) out.push_back(std::to_string(n));
    return out;
}

std::vector<std::string> initQuestionList(const std::string& right, eng::Random& random) {
    const bool letter = !right.empty() && std::isalpha(static_cast<unsigned char>(right[0]));
    std::vector<std::string> others = letter ? alphabet() : numbers();
    others.erase(std::remove(others.begin(), others.end(), right), others.end());
    shuffle_list(others, random);
    std::vector<std::string> q{others[0], others[1], others[2], right};
    shuffle_list(q, random);
    return q;
}

QuestionView drawQuestion(eng::Engine& engine, eng::Group& layer, const std::string& font, const std::string& right,
                          const std::vector<std::string>& choices, const QuestionLayout& layout,
                          std::function<void(const std::string&)> onAnswer) {
    const float w = float(engine.area().width), h = float(engine.area().height);
    QuestionView v;
    v.picture = layer.add<eng::Image>("zorvik/" + right + ".png", kPictureSize, kPictureSize);
    v.picture->x = std::max(w / 2, layout.pictureLeft + kPictureSize / 2);
    v.picture->y = layout.pictureY;
    // A left-handed player sees the sign as a left hand makes it.
    if (layout.mirrored) v.picture->xScale = -1;
    for (size_t i = 0; i < choices.size() && i < 4; ++i) {
        const std::string letter = choices[i];
        eng::ButtonOptions o;
        o.name = "answer" + std::to_string(i + 1);
        o.defaultFile = "button/btn_ans_1.png";
        o.overFile = "button/btn_ans_ovr.png";
        o.width = o.height = 65;
        // A letter as "A a"; a number as itself.
        o.label = std::isalpha(static_cast<unsigned char>(letter[0]))
                      ? std::string(1, char(std::toupper(letter[0]))) + " " + letter
                      : letter;
        // Letters in the card's caption face, in which I and l differ.
        o.font = std::isalpha(static_cast<unsigned char>(letter[0])) ? "caption" : font;
        o.fontSize = 30;
        o.labelColor = eng::Color{1, 1, 1, 1};
        o.labelOverColor = eng::Color{0, 0, 0, 0.5f};
        o.onRelease = [onAnswer, letter](const eng::TouchEvent&) { onAnswer(letter); };
        auto* b = layer.add<eng::Button>(engine.stage(), o);
        // The wider pairs ("M m", "W w") are set smaller to stay inside the face, their letters'
        // shapes kept.
        if (eng::Text* t = b->label(); t && t->width() > kLabelRoom) t->setScale(kLabelRoom / t->width());
        // Fixed places, whatever the screen's width.
        b->x = 70.0f * float(i + 1) - 20.0f;
        b->y = layout.buttonsY;
    }
    v.rightImage = layer.add<eng::Image>("images/right.png", 128, 128);
    v.rightImage->name = "rightImage";
    v.wrongImage = layer.add<eng::Image>("images/wrong.png", 128, 128);
    v.wrongImage->name = "wrongImage";
    for (eng::Image* m : {v.rightImage, v.wrongImage}) {
        m->x = w / 2;
        m->y = h / 2;
        m->alpha = 0;
    }
    return v;
}

uint64_t flashMark(eng::Engine& engine, eng::Image* mark, std::function<void()> done) {
    mark->alpha = 1;
    return engine.tween(mark, eng::TweenTo{0.0f, {}, {}}, 200, 200, std::move(done));
}

}  // namespace quindle
