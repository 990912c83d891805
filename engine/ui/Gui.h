// The GUI kit's modal layer: the message box and the text-editing overlay. Both sit in the
// stage's gui layer above every scene and take every touch while open.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Shapes.h"

namespace eng {

class Engine;
class TextField;

struct AlertOptions {
    std::string name = "WIN_ALERT1";
    std::string title, message, button = "Okay";
    std::string titleIcon, buttonIcon;  // resource pictures, may be empty
    std::string font;
    float widthFraction = 0.65f;  // of the content width
    float scale = 1;
};

class Gui {
public:
    explicit Gui(Engine& engine);
    ~Gui();

    // Opens a modal message box and returns at once; releasing its button closes it.
    void alert(const AlertOptions& options);
    bool alertOpen() const;
    // Closes the open message box, as releasing its button does.
    void closeAlert();

    // Text editing (the overlay a tapped field opens).
    void beginEdit(TextField& field);
    void endEdit();
    TextField* editing() const;
    // Typed text (UTF-8) and keys, from the window's text input or the driver.
    void typeText(const std::string& utf8);
    void backspace();
    void enter();
    bool wantsTextInput() const { return editing() != nullptr; }
    // A field on screen that typing opens (TextFieldOptions::typingOpens), or null.
    TextField* typingField() const;
    // Removes every text field the kit made (the screens' hide steps ask for this).
    void removeAllFields();

    std::string theme;  // the app's theme, set at its start
    std::string font;   // default font of the kit

private:
    friend class TextField;
    void registerField(TextField* f);
    void unregisterField(TextField* f);
    void refreshEditor();
    void closeEditor();
    Engine& engine_;
    Group* alertGroup_ = nullptr;
    std::weak_ptr<void> alertLife_;
    TextField* editing_ = nullptr;
    std::weak_ptr<void> editingLife_;
    std::string editStart_;
    Group* editor_ = nullptr;
    std::weak_ptr<void> editorLife_;  // the overlay can go with the stage before its field does
    Text* editText_ = nullptr;
    std::vector<TextField*> fields_;
};

}  // namespace eng
