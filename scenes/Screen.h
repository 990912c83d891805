// What every screen of the app is: a scene handed the model it shows and changes, with what the
// screens share (the area's size, the height the ad banner leaves, the font, the texts, the ink of
// outlined texts, and leaving for another screen). A screen reaches no global: a test can build
// one on a model of its own.
#pragma once
#include <string>

#include "engine/Engine.h"
#include "engine/display/Shapes.h"
#include "model/Model.h"
#include "model/Translations.h"

namespace quindle {

// A table of texts by key and language (translations, or a screen's own).
using TextLookup = std::string (*)(const std::string& key, const std::string& lang);

class Screen : public eng::Scene {
public:
    // The ad banner lies over the bottom of every screen; nothing a screen needs goes under it.
    static constexpr float kBannerHeight = 50;
    // The dark brown around the white texts laid over wood and pictures.
    static inline const eng::Color kInk = eng::Color::rgb(60, 36, 20);

protected:
    explicit Screen(Model& model, TextLookup texts = translations) : model_(model), texts_(texts) {}

    Model& model() const { return model_; }
    float width() { return float(engine().area().width); }
    float height() { return float(engine().area().height); }
    // The height above the banner.
    float usableHeight() { return height() - kBannerHeight; }
    const std::string& font() const { return model_.fontBold; }
    const std::string& lang() const { return model_.lang; }
    std::string text(const std::string& key) const { return texts_(key, model_.lang); }

    // A white text in the screen's font, outlined in kInk, centred on (x, y).
    eng::Text* outlinedText(eng::Group& g, const std::string& s, float size, float x, float y, float outlineWidth,
                            eng::Color colour = {1, 1, 1, 1});

    // Once a way out has been taken the screen stays touchable while it slides or fades away; a
    // second tap must not go anywhere again. True the first time only.
    bool beginLeaving();
    bool leaving() const { return leaving_; }
    // Leaves for `target` once: the drop sound, a 100 ms slide, this screen removed.
    void leaveTo(const std::string& target);
    // Goes to `target` now, removing this screen (or keeping it, for a screen that keeps its
    // state for the next visit).
    enum class Keep { No, Yes };
    void switchTo(const std::string& target, eng::Effect effect, double ms, Keep keep = Keep::No);

private:
    Model& model_;
    TextLookup texts_;
    bool leaving_ = false;
};

}  // namespace quindle
