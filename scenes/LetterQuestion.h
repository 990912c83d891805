// The sign question that practice and the challenge share: the order of the signs, the four
// choices of a question, and the question drawn into a layer.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace eng {
class Engine;
class Group;
class Image;
class Random;
}  // namespace eng

namespace quindle {

// "a" to "z".
std::vector<std::string> alphabet();
// "1" to "10".
std::vector<std::string> numbers();
// Fisher-Yates from the end: for i from the length down to 2, swap item i with a uniform j in 1..i.
void shuffle_list(std::vector<std::string>& list, eng::Random& random);
// Three different wrong choices drawn from the other 25 letters (the other 9 numbers for a
// number), then the right one, all four shuffled.
std::vector<std::string> initQuestionList(const std::string& rightAnswer, eng::Random& random);

struct QuestionLayout {
    float pictureY = 220;  // centre of the 200 x 200 sign picture
    float buttonsY = 360;  // centre of the row of answer buttons
    // The sign picture is centred across the area, or further right when its left edge would
    // come left of this (what lies beside it must stay in view).
    float pictureLeft = 0;
    bool mirrored = false;  // the sign shown as a left hand makes it
};

struct QuestionView {
    eng::Image* picture = nullptr;
    eng::Image* rightImage = nullptr;
    eng::Image* wrongImage = nullptr;
};

// Draws the sign of `right_answer`, the four answer buttons (button i for choices[i], labelled
// "A a", acting when a touch ends on it) and the two hidden marks into `layer`.
QuestionView drawQuestion(eng::Engine& engine, eng::Group& layer, const std::string& font,
                          const std::string& rightAnswer, const std::vector<std::string>& choices,
                          const QuestionLayout& layout, std::function<void(const std::string& letter)> onAnswer);

// Shows a mark fully opaque for 200 ms, fades it out over 200 ms, then runs `done`. Returns the
// tween's task, for the scene to hold and cancel.
uint64_t flashMark(eng::Engine& engine, eng::Image* mark, std::function<void()> done);

}  // namespace quindle
