// Radio switches and single-line text fields.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Shapes.h"

namespace eng {

class Gui;
class Stage;

// Switches made with the same RadioSet exclude each other: turning one on turns the others off.
class RadioSet {
public:
    std::vector<class RadioSwitch*> members;
    std::vector<std::weak_ptr<void>> lives;
};

class RadioSwitch final : public Group {
public:
    // `value` names the switch ("M", "F"); onPress runs when a touch ends on it, after it is on.
    RadioSwitch(std::shared_ptr<RadioSet> set, std::string value, float size, bool on,
                std::function<void(RadioSwitch&)> onPress);
    bool on() const { return on_; }
    void setOn(bool on);  // does not call onPress
    const std::string& value() const { return value_; }
    float width() const override { return size_; }
    float height() const override { return size_; }

private:
    std::shared_ptr<RadioSet> set_;
    std::string value_;
    float size_;
    bool on_ = false;
    Rect *ring_, *dot_;
    std::function<void(RadioSwitch&)> onPress_;
};

enum class Keyboard { Default, Number };

struct TextFieldOptions {
    std::string name;  // the record member it edits, e.g. "name"
    std::string text;
    float width = 150, height = 30;
    std::string font;
    float fontSize = 18;
    Keyboard keyboard = Keyboard::Default;
    std::string allowed;                               // characters accepted while typing; empty: any text
    std::string prompt;                                // shown under the edit box while editing
    bool restoreWhenEmpty = true;                      // an emptied text goes back to the one editing began with
    bool typingOpens = false;                          // a key typed on the screen opens it (a desktop's keyboard)
    std::function<void(const std::string&)> onChange;  // every change, at once
    std::function<void(const std::string&)> onEnd;     // once editing has ended
    std::function<void(const std::string&)> onEnter;   // after onEnd, when the Enter key ended it
};

// What of a text draws within `room` content units, cut between whole characters: its longest
// head ending in "…" when cut, or its longest tail (a text being typed keeps its end and the
// cursor in view). The text itself without a renderer to measure with.
enum class Keep { Head, Tail };
std::string fitToRoom(const std::string& text, const std::string& font, float size, float room, Keep keep);

// A field shows its text in a box, its head when it is too long for it; a tap opens the GUI kit's
// editing overlay over the screen.
class TextField final : public Group {
public:
    TextField(Gui& gui, TextFieldOptions options);
    ~TextField() override;
    const std::string& text() const { return text_; }
    void setText(const std::string& t);
    // What the box shows of the text.
    const Text& shown() const { return *shown_; }
    const TextFieldOptions& options() const { return opt_; }
    float width() const override { return opt_.width; }
    float height() const override { return opt_.height; }

private:
    friend class Gui;
    Gui& gui_;
    TextFieldOptions opt_;
    std::string text_;
    Text* shown_;
};

}  // namespace eng
