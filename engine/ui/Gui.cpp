#include "engine/ui/Gui.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Utf8.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widgets.h"

namespace eng {

namespace {
// The edit box: its distance from the screen's sides, and the text's from the box's.
constexpr float kEditMargin = 15, kEditPadding = 9;
}  // namespace

Gui::Gui(Engine& engine) : engine_(engine) {}
Gui::~Gui() = default;

bool Gui::alertOpen() const { return alertGroup_ && !alertLife_.expired(); }

void Gui::closeAlert() {
    if (alertOpen()) alertGroup_->removeSelf();
}

// The message cut into lines no wider than `maxWidth`: at spaces, and between any two CJK
// characters (which no space parts); a word wider than a line keeps a line of its own.
static std::vector<std::string> wrapLines(const std::string& message, const std::string& font, float size,
                                          float maxWidth) {
    std::vector<std::string> units;  // each piece that may start a line, with the space before it
    bool afterCjk = false;
    for (size_t i = 0; i < message.size();) {
        const Utf8Char ch = decodeUtf8(message, i);
        const size_t n = std::max<size_t>(1, ch.length);
        const bool cjk = ch.valid && ch.code >= 0x2E80;
        if (units.empty() || message[i] == ' ' || cjk || afterCjk) units.emplace_back();
        units.back() += message.substr(i, n);
        afterCjk = cjk;
        i += n;
    }
    std::vector<std::string> lines;
    for (const std::string& u : units) {
        if (!lines.empty() && Text(lines.back() + u, font, size).width() <= maxWidth) {
            lines.back() += u;
            continue;
        }
        lines.push_back(lines.empty() || u[0] != ' ' ? u : u.substr(1));
    }
    return lines;
}

static Rect* screenSheet(Engine& e, Group& parent, Color c) {
    const ContentArea& a = e.area();
    float l = a.screenLeft(), t = a.screenTop(), r = a.screenRight(), b = a.screenBottom();
    auto* sheet = parent.add<Rect>(r - l, b - t, c);
    sheet->x = (l + r) / 2;
    sheet->y = (t + b) / 2;
    return sheet;
}

void Gui::alert(const AlertOptions& o) {
    engine_.log().add("alerts", {{"kind", "box"},
                                 {"title", o.title},
                                 {"message", o.message},
                                 {"buttons", nlohmann::json::array({o.button})},
                                 {"t", engine_.now()}});
    if (alertOpen()) alertGroup_->removeSelf();
    const float w = float(engine_.area().width), h = float(engine_.area().height);
    const std::string font = o.font.empty() ? this->font : o.font;
    alertGroup_ = engine_.stage().gui().add<Group>();
    alertGroup_->name = o.name;
    alertGroup_->role = "gui";
    alertLife_ = alertGroup_->lifeToken();
    Group* modal = alertGroup_;
    auto* dim = screenSheet(engine_, *modal, Color{0, 0, 0, 0.45f});
    dim->setTouchHandler([](const TouchEvent&) { return true; });  // the screen behind takes no touches

    auto* box = modal->add<Group>();
    box->x = w / 2;
    box->y = h / 2;
    box->setScale(o.scale);
    const float bw = w * o.widthFraction;
    std::vector<std::unique_ptr<Text>> lines;
    for (const std::string& line : wrapLines(o.message, font, 15, bw - 24))
        lines.push_back(std::make_unique<Text>(line, font, 15, Color::rgb(60, 40, 20)));
    const float lineH = lines.empty() ? 0 : lines[0]->height();
    const float bh = 40 + lineH * float(lines.size()) + 56;
    auto* frame = box->add<Rect>(bw, bh, Color::rgb(255, 248, 232));
    frame->cornerRadius = 10;
    frame->stroke = Color::rgb(120, 80, 40);
    frame->strokeWidth = 2;
    auto* bar = box->add<Rect>(bw - 4, 30, Color::rgb(170, 110, 50));
    bar->cornerRadius = 8;
    bar->y = -bh / 2 + 17;
    if (!o.titleIcon.empty()) {
        auto* icon = box->add<Image>(o.titleIcon, 20, 20);
        icon->x = -bw / 2 + 18;
        icon->y = bar->y;
    }
    auto* title = box->add<Text>(o.title, font, 15, Color::rgb(255, 255, 255));
    title->y = bar->y;
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i]->y = -bh / 2 + 40 + lineH * (float(i) + 0.5f);
        box->insert(std::move(lines[i]));
    }

    auto* btnGroup = box->add<Group>();
    btnGroup->y = bh / 2 - 26;
    auto* btnBg = btnGroup->add<Rect>(96, 32, Color::rgb(80, 160, 70));
    btnBg->cornerRadius = 8;
    btnBg->name = o.button;
    btnBg->takesFocus = true;
    float labelX = 0;
    if (!o.buttonIcon.empty()) {
        auto* icon = btnGroup->add<Image>(o.buttonIcon, 18, 18);
        icon->x = -30;
        labelX = 8;
    }
    auto* label = btnGroup->add<Text>(o.button, font, 15, Color::rgb(255, 255, 255));
    label->x = labelX;
    label->name = o.button;
    label->role = "button";
    std::weak_ptr<void> life = alertLife_;
    Group* g = alertGroup_;
    btnBg->setTouchHandler([this, btnBg, life, g](const TouchEvent& e) {
        if (e.phase == TouchPhase::Began) {
            engine_.stage().setFocus(btnBg);
            btnBg->fill = Color::rgb(50, 120, 45);
        } else if (e.phase == TouchPhase::Ended) {
            btnBg->fill = Color::rgb(80, 160, 70);
            engine_.stage().setFocus(nullptr);
            if (btnBg->hit(e.x, e.y) && !life.expired()) g->removeSelf();
        }
        return true;
    });
}

void Gui::registerField(TextField* f) { fields_.push_back(f); }

void Gui::unregisterField(TextField* f) {
    fields_.erase(std::remove(fields_.begin(), fields_.end(), f), fields_.end());
    if (editing_ == f) {
        editing_ = nullptr;
        closeEditor();
    }
}

void Gui::closeEditor() {
    if (editor_ && !editorLife_.expired()) editor_->removeSelf();
    editor_ = nullptr;
    editText_ = nullptr;
    editorLife_.reset();
}

TextField* Gui::editing() const { return editingLife_.expired() ? nullptr : editing_; }

void Gui::beginEdit(TextField& field) {
    if (editing()) endEdit();
    engine_.stage().keyFocus().hide();  // typing now: Enter belongs to the text
    editing_ = &field;
    editingLife_ = field.lifeToken();
    editStart_ = field.text();
    const float w = float(engine_.area().width);
    editor_ = engine_.stage().gui().add<Group>();
    editorLife_ = editor_->lifeToken();
    editor_->name = "text_input";
    editor_->role = "gui";
    auto* sheet = screenSheet(engine_, *editor_, Color{0, 0, 0, 0.55f});
    // A tap anywhere but the edit box ends the editing and does nothing else.
    sheet->setTouchHandler([this](const TouchEvent& e) {
        if (e.phase == TouchPhase::Ended) endEdit();
        return true;
    });
    auto* box = editor_->add<Rect>(w - 2 * kEditMargin, 40, Color::rgb(255, 255, 255));
    box->cornerRadius = 6;
    box->x = w / 2;
    box->y = 60;
    box->setTouchHandler([](const TouchEvent&) { return true; });
    editText_ = editor_->add<Text>(field.text(), field.options().font, 20, Color::rgb(20, 20, 20));
    editText_->anchorX = 0;
    editText_->x = kEditMargin + kEditPadding;
    editText_->y = 60;
    editText_->name = field.options().name;
    if (!field.options().prompt.empty()) {
        auto* prompt = editor_->add<Text>(field.options().prompt, field.options().font, 14, Color::rgb(255, 255, 255));
        prompt->x = w / 2;
        prompt->y = 100;
        // A long sentence (German, Russian) shrinks to the screen's width.
        if (const float room = w - 2 * kEditMargin; prompt->width() > room) prompt->setScale(room / prompt->width());
    }
    refreshEditor();
}

void Gui::refreshEditor() {
    if (!editText_ || !editing()) return;
    // The end of the text and the cursor stay in view however long the text grows.
    const float room = float(engine_.area().width) - 2 * kEditMargin - 2 * kEditPadding;
    editText_->setText(fitToRoom(editing()->text() + "|", editText_->font(), editText_->size(), room, Keep::Tail));
}

static void setFieldText(TextField& f, const std::string& t) {
    f.setText(t);
    if (f.options().onChange) f.options().onChange(t);
}

void Gui::typeText(const std::string& utf8) {
    TextField* f = editing();
    if (!f) return;
    const std::string& allowed = f->options().allowed;
    std::string t = f->text();
    // One character (code point) at a time, so a filter drops exactly the ones it refuses.
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = utf8CharLength(utf8, i);
        std::string ch = utf8.substr(i, n);
        i += n;
        if (!allowed.empty() && (ch.size() != 1 || allowed.find(ch[0]) == std::string::npos)) continue;
        t += ch;
        setFieldText(*f, t);
    }
    refreshEditor();
}

void Gui::backspace() {
    TextField* f = editing();
    if (!f || f->text().empty()) return;
    std::string t = f->text();
    const std::vector<size_t> starts = utf8Boundaries(t);
    t.erase(starts[starts.size() - 2]);
    setFieldText(*f, t);
    refreshEditor();
}

void Gui::enter() {
    TextField* f = editing();
    std::function<void(const std::string&)> onEnter = f ? f->options().onEnter : nullptr;
    std::weak_ptr<void> life = f ? f->lifeToken() : std::weak_ptr<void>();
    endEdit();
    if (onEnter && !life.expired()) onEnter(f->text());
}

void Gui::endEdit() {
    TextField* f = editing();
    closeEditor();
    editing_ = nullptr;
    editingLife_.reset();
    if (!f) return;
    std::string t = f->text();
    if (t.empty() && f->options().restoreWhenEmpty) t = editStart_;
    setFieldText(*f, t);
    if (f->options().onEnd) f->options().onEnd(t);
}

TextField* Gui::typingField() const {
    for (TextField* f : fields_)
        if (f->options().typingOpens && f->alive() && f->worldVisible() && takesTouchesNow(*f)) return f;
    return nullptr;
}

void Gui::removeAllFields() {
    if (editing()) endEdit();
    auto fields = std::move(fields_);
    fields_.clear();
    for (TextField* f : fields) f->removeSelf();
}

}  // namespace eng
