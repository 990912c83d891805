// The player profile: photo, name, age and gender of the local player. Edits go into the shared
// record at once; Save writes the database and sends the profile to the ranking server.
#include <algorithm>

#include <cstdio>
#include <fstream>

#include "engine/Engine.h"
#include "engine/core/Console.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Widgets.h"
#include "model/DataTexts.h"
#include "model/Database.h"
#include "model/Player.h"
#include "model/Translations.h"
#include "model/Utility.h"
#include "net/RankingRequests.h"
#include "scenes/HomeButton.h"
#include "scenes/PhotoPreview.h"
#include "scenes/SceneTable.h"
#include "scenes/Screen.h"

namespace quindle {
namespace {

constexpr float kFrameY = 94;
constexpr float kLabelMargin = 6;  // between a label and the screen's left edge
// One name serves every preview frame: showFrame overwrites the file and closePreview removes it.
constexpr const char* kPreviewFile = "camera_preview.bmp";

// A photo takes one of two paths from takePhoto: straight to capture, or through openPreview,
// whose shutter button closes the preview and then captures. Text fields and gender switches write
// into the model as they change, so save() has no widgets to read.
class PlayerProfile final : public Screen {
public:
    explicit PlayerProfile(Model& model) : Screen(model) {}

    // An overlay rather than part of view(), which is why goHome and hide clean it by name.
    eng::Group* photos_ = nullptr;  // photos taken here, above the screen's content
    std::string country_;
    // True from the start of show to the start of hide; capture's callback reads it to decide
    // whether a new photo is still drawn.
    bool onScreen_ = false;
    // The webcam's live preview, while it is open.
    eng::Group* preview_ = nullptr;
    eng::Group* previewFrame_ = nullptr;
    // Doubles as the open flag: openPreview returns at once while it is non-zero, closePreview
    // while it is zero.
    eng::TaskId previewTimer_ = 0;

    // Shared by the picture drawn in create() and by later captures, so a new photo covers the old
    // one exactly. An area 320 wide gives 148.
    float photoX() const { return model().width / 2.0f - 12; }
    float photoY() const { return kFrameY + 8; }

    // The photo's file name, only for an id the server gave: anything else never reaches a path.
    std::optional<std::string> photoFile() const {
        const std::string& id = model().playerInfo.playerId;
        if (!net::isPlainToken(id)) return std::nullopt;
        return id + ".jpg";
    }

    void placePhoto(eng::Group& layer, const std::string& file, eng::ImageSource src) {
        auto* img = layer.add<eng::Image>(file, 80, 80, src);
        img->name = "photo";
        img->x = photoX();
        img->y = photoY();
    }

    void takePhoto() {
        if (!engine().camera().available()) {
            // A phone says it in its own dialog; on the desktop that dialog would stand unstyled
            // outside the window, so the app's message box says it there.
            if (engine().system().platform == "desktop")
                model().ShowAlert(translations("This device does not have a camera.", lang()));
            else
                engine().alert().show("Vellomi", "This device does not have a camera.", {"OK"});
            return;
        }
        // The file is named after the player id, so without one there is nowhere to save a photo,
        // and neither camera path is started.
        auto file = photoFile();
        if (!file) {
            eng::consoleLine("photo: no player id yet; the photo can be taken once registered");
            return;
        }
        // A webcam shows what it sees first, and the user decides; other cameras take the photo.
        if (engine().camera().hasPreview()) openPreview(*file);
        else
            capture(*file);
    }

    void capture(const std::string& name) {
        std::weak_ptr<void> alive = view().lifeToken();
        engine().camera().capture(pathIn(Folder::Documents, name), [this, alive, name](bool saved) {
            if (!saved) {
                // A cancelled or failed capture leaves the earlier photo and the row as they were.
                eng::consoleLine("photo: no photo was taken");
                return;
            }
            // A retake is saved under the same name, so what is remembered for that file has to be
            // dropped before the picture is drawn again.
            if (eng::metrics()) eng::metrics()->forget(name, eng::ImageSource::Documents);
            if (model().db)
                model().db->exec("UPDATE playerinfo SET withphoto = ? WHERE id = ?", {std::string("TRUE"), 1LL});
            if (alive.expired() || !onScreen_) return;
            // Clearing first leaves one photo in the overlay however many are taken; the picture
            // from create() stays beneath it in view().
            photos_->clear();
            placePhoto(*photos_, name, eng::ImageSource::Documents);
        });
    }

    void openPreview(const std::string& name) {
        if (previewTimer_) return;
        const float w = float(model().width), h = float(model().height);
        const eng::ContentArea& a = engine().area();
        preview_ = &overlay("camera_preview");
        // Measured from the screen's edges, not the content area, so the strips beside the content
        // are covered too: edges at -20 and 340 give a width of 360 centred on 160.
        auto* dim = preview_->add<eng::Rect>(a.screenRight() - a.screenLeft(), a.screenBottom() - a.screenTop(),
                                             eng::Color{0, 0, 0, 0.85f});
        dim->x = (a.screenLeft() + a.screenRight()) / 2;
        dim->y = (a.screenTop() + a.screenBottom()) / 2;
        dim->setTouchHandler([](const eng::TouchEvent&) { return true; });  // the screen below waits
        // Added after the dimmer and before the buttons, so each frame drawn into it lands between
        // them. Later frames change only this group.
        previewFrame_ = preview_->add<eng::Group>();
        // Capturing by reference holds because this helper is called only before openPreview
        // returns; the release handler, which lives longer, takes its own copy of act.
        auto control = [&](const char* id, const char* file, float size, float x, std::function<void()> act) {
            eng::ButtonOptions o;
            o.name = id;
            o.defaultFile = file;
            o.width = o.height = size;
            o.onRelease = [act](const eng::TouchEvent&) { act(); };
            auto* b = preview_->add<eng::Button>(engine().stage(), o);
            b->x = x;
            b->y = h / 2 + 150;
        };
        control("cancel", "images/cross.png", 48, w / 2 - 70, [this] { closePreview(); });
        control("shutter", "images/camera.png", 72, w / 2 + 40, [this, name] {
            closePreview();
            capture(name);
        });
        engine().camera().setPreview(true);
        // Polls ten times a second at most. The id is kept so that closePreview can stop it.
        previewTimer_ = tasks().hold(engine().every(100, [this] { showFrame(); }));
    }

    // Each failing step returns before the group is cleared, so a missing frame, a size that does
    // not fit its pixels or a failed write leaves the previous picture standing.
    void showFrame() {
        std::vector<uint8_t> rgb;
        int frameW = 0, frameH = 0;
        if (!engine().camera().latestFrame(rgb, frameW, frameH)) return;
        std::string bmp = previewBmp(rgb, frameW, frameH, 320);
        if (bmp.empty()) return;
        {
            // The enclosing block ends the stream's life, which flushes and closes the file before
            // the image below is made from it.
            std::ofstream out(pathIn(Folder::Documents, kPreviewFile), std::ios::binary | std::ios::trunc);
            out.write(bmp.data(), std::streamsize(bmp.size()));
            if (!out) return;
        }
        if (eng::metrics()) eng::metrics()->forget(kPreviewFile, eng::ImageSource::Documents);
        previewFrame_->clear();
        const float w = float(model().width), h = float(model().height), pw = w - 40;
        // The height follows the frame's own proportions: on an area 320 wide, a 640 x 480 frame
        // is shown at 280 x 210.
        auto* img = previewFrame_->add<eng::Image>(kPreviewFile, pw, pw * float(frameH) / float(frameW),
                                                   eng::ImageSource::Documents);
        img->name = "camera_preview";
        img->x = w / 2;
        img->y = h / 2 - 30;
    }

    // Reached from cancel, from the shutter and from every hide, so it must do nothing when no
    // preview was opened. The timer is stopped first because showFrame uses the group and the file
    // that are removed next.
    void closePreview() {
        if (!previewTimer_) return;
        tasks().cancel(previewTimer_);
        engine().camera().setPreview(false);
        CleanGroup(preview_);
        std::remove(pathIn(Folder::Documents, kPreviewFile).c_str());
        if (eng::metrics()) eng::metrics()->forget(kPreviewFile, eng::ImageSource::Documents);
    }

    // Runs in the order check, store, send, tell. The closing alert reports only the local store,
    // as the server's answer arrives later and goes to the console.
    void save() {
        const PlayerInfo& info = model().playerInfo;
        // A profile the ranking server would refuse is neither kept nor sent: the player is told
        // which field to mend.
        if (const std::string wrong = profileFieldProblem(info); !wrong.empty()) {
            model().ShowAlert(dataText(wrong, lang()));
            return;
        }
        // Only a profile that is stored says so; the typed values stay on screen either way.
        const bool stored = storeProfile();
        if (!stored) eng::consoleLine("Save: the profile could not be stored on this device; it is only sent");
        const std::string url =
            net::profileUrl(model().serverUrl, info.name, country_, info.gender, info.playerId, info.age);
        // The callback holds a copy of the URL and nothing of the screen, so the answer can arrive
        // after the player has left.
        net::send(url, [url](const eng::HttpResult& r) {
            if (!r.ok) net::reportNoAnswer(url, r);
            else if (r.status >= 200 && r.status <= 299)
                eng::consoleLine("update success!");
            else
                eng::consoleLine("ranking server: the profile was refused (" + std::to_string(r.status) + ")");
        });
        model().ShowAlert(translations(stored ? "Saved !" : "Not saved", lang()));
    }

    eng::Button* button(const char* name, const char* file, const char* over, float size, float x, float y,
                        std::function<void()> act) {
        eng::ButtonOptions o;
        o.name = name;
        o.defaultFile = file;
        // A null `over` means no pressed picture; it has to become an empty string here, since a
        // std::string cannot be built from a null pointer.
        o.overFile = over ? over : "";
        o.width = o.height = size;
        o.onRelease = [act](const eng::TouchEvent&) { act(); };
        auto* b = view().add<eng::Button>(engine().stage(), o);
        b->x = x;
        b->y = y;
        return b;
    }

    // Right-aligned at rightX; a long word ("Geschlecht") shrinks to the room left of it.
    eng::Text* label(const std::string& text, float rightX, float y) {
        auto* t = view().add<eng::Text>(text, font(), 20, eng::Color::rgb(255, 255, 255));
        t->outlineWidth = 1.5f;  // light letters on light wood
        t->outline = eng::Color::rgb(70, 40, 15);
        t->anchorX = 1;
        t->x = rightX;
        t->y = y;
        // On an area 320 wide the labels end at x = 100, which leaves 94 units for the word.
        fitWidth(t, rightX - kLabelMargin);
        return t;
    }

    // The member pointer lets one function serve both name and age: it picks the starting text
    // and, in onChange, the place each edit is written to.
    void field(const char* name, std::string PlayerInfo::*member, float x, float y, bool digits) {
        eng::TextFieldOptions o;
        o.name = name;
        o.text = model().playerInfo.*member;
        o.width = 150;
        o.font = font();
        o.prompt = translations(engine().system().platform == "desktop" ? "Press Enter or click to finish text input."
                                                                        : "Tap screen to finish text input.",
                                lang());
        if (digits) {
            // Age is stored as text, so the restriction to digits is made here, at input.
            o.allowed = "1234567890";
            o.keyboard = eng::Keyboard::Number;
        }
        o.onChange = [member, &model = model()](const std::string& t) { model.playerInfo.*member = t; };
        auto* f = view().add<eng::TextField>(engine().gui(), o);
        f->x = x;
        f->y = y;
    }

    void create() override {
        const float w = float(model().width), h = float(model().height), cx = w / 2;
        // The local name hides the method, hence the explicit this->.
        const std::string& lang = this->lang();
        country_ = engine().system().localeCountry;

        auto* bg = view().add<eng::Image>("images/bg_3dwood.png", w, h);
        bg->x = cx;
        bg->y = h / 2;
        auto* frame = view().add<eng::Image>("images/photo_frame.png", 256, 155);
        frame->x = cx;
        frame->y = kFrameY;

        auto file = photoFile();
        // Without an id, or with an id but no saved file, the stock picture is shown instead. The
        // order of the test matters, as an empty optional must not be dereferenced.
        if (file && check_file_exist(*file)) placePhoto(view(), *file, eng::ImageSource::Documents);
        else
            placePhoto(view(), "images/1.jpg", eng::ImageSource::Resources);

        // The button row is measured up from the banner's top edge, not from the screen's bottom.
        const float bottom = h - kBannerHeight;
        // Used by both the button and Escape. photos_ is read when this runs, not when it is made,
        // which matters because create() sets it only on its last line.
        auto goHome = [this] {
            CleanGroup(photos_);
            switchTo("scr_main", eng::Effect::SlideLeft, 100);
        };
        bindHomeKey(engine().stage(), *button("home", "button/btn_home.png", nullptr, 60, 36, bottom - 36, goHome),
                    goHome);
        button("save", "button/btn_save.png", "button/btn_save_ovr.png", 64, cx, bottom - 40, [this] { save(); });
        button("camera", "images/camera.png", nullptr, 42, cx + 92, kFrameY - 2, [this] { takePhoto(); });

        // The fields keep close to the photo on the shortest area and spread down on taller ones.
        const float spread = std::max(0.0f, h - 480) * 0.3f;
        // The extra height is shared out between the rows. At h = 480 spread is 0 and the rows
        // stand at 206, 252 and 308; at h = 580 it is 30 and they stand at 221, 274.5 and 338.
        const float fieldX = cx + 25, nameY = kFrameY + 112 + spread * 0.5f, ageY = nameY + 46 + spread * 0.25f,
                    genderY = ageY + 56 + spread * 0.25f;
        label(translations("Name", lang), fieldX - 85, nameY)->name = "name_label";
        field("name", &PlayerInfo::name, fieldX, nameY, false);
        label(translations("Age", lang), fieldX - 85, ageY)->name = "age_label";
        field("age", &PlayerInfo::age, fieldX, ageY, true);
        label(translations("Gender", lang), fieldX - 85, genderY)->name = "gender_label";

        // Both switches get this same set, which is what makes them alternatives to each other.
        auto set = std::make_shared<eng::RadioSet>();
        // The two starting states are opposites, so exactly one switch begins lit; any gender
        // other than "M", an empty one included, lights "F".
        const bool male = model().playerInfo.gender == "M";
        auto radio = [&](const char* value, bool on, float x) {
            std::string v = value;
            auto* s = view().add<eng::RadioSwitch>(
                set, v, 22, on, [v, &model = model()](eng::RadioSwitch&) { model.playerInfo.gender = v; });
            s->x = x;
            s->y = genderY;
        };
        radio("M", male, fieldX - 55);
        auto* boy = view().add<eng::Image>("images/boy.png", 20, 50);
        boy->x = fieldX - 30;
        boy->y = genderY;
        radio("F", !male, fieldX + 15);
        auto* girl = view().add<eng::Image>("images/girl.png", 25, 50);
        girl->x = fieldX + 42;
        girl->y = genderY;

        photos_ = &overlay("photo_layer");
    }

    void show(eng::Phase p) override {
        if (p == eng::Phase::Will) onScreen_ = true;
    }

    // Cleanup runs as the screen starts to leave, and the second phase is ignored so it happens
    // once. onScreen_ drops first, so that a capture finishing from then on draws nothing into the
    // photo layer cleaned below.
    void hide(eng::Phase p) override {
        if (p != eng::Phase::Will) return;
        onScreen_ = false;
        closePreview();
        CleanGroup(photos_);
        engine().gui().removeAllFields();
    }

    // Reads the shared record, so edits show up here before Save is pressed.
    nlohmann::json state() const override {
        const PlayerInfo& info = model().playerInfo;
        return {{"name", info.name}, {"age", info.age}, {"gender", info.gender}};
    }
};

}  // namespace

// PlayerProfile is local to this file, so callers get it only as an eng::Scene.
std::unique_ptr<eng::Scene> newPlayerProfile(Model& model) { return std::make_unique<PlayerProfile>(model); }

}  // namespace quindle
