#include <algorithm>
#include <cassert>

#include "engine/Engine.h"
#include "engine/core/Console.h"
#include "engine/scene/Scene.h"

namespace eng {

Scene::~Scene() = default;

Group& Scene::overlay(const std::string& name) {
    for (Group* g : overlays_)
        if (g->name == name) return *g;
    Group* g = engine_->stage().overlays().add<Group>();
    g->name = name;
    g->role = name_;  // the layer is reported under its scene's name
    g->visible = view_->visible;
    g->touchable = view_->touchable;
    overlays_.push_back(g);
    return *g;
}

Director::~Director() {
    for (auto& [name, scene] : scenes_) {
        scene->destroy();
        scene->tasks_->cancelAll();
    }
    scenes_.clear();
}

void Director::define(const std::string& name, SceneFactory factory) {
    assert(!name.empty() && factory && "Director::define: a scene needs a name and a factory");
    factories_[name] = std::move(factory);
}

Scene* Director::find(const std::string& name) const {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second.get();
}

void Director::gotoScene(const std::string& name, Effect effect, double ms) {
    pending_.push_back({false, name, effect, ms});
}

void Director::removeScene(const std::string& name) { pending_.push_back({true, name, Effect::None, 0}); }

void Director::apply() {
    if (applying_) return;  // a scene step that asks for more: handled by the loop below
    applying_ = true;
    while (!pending_.empty()) {
        Request r = pending_.front();
        pending_.erase(pending_.begin());
        if (r.remove) {
            Scene* s = find(r.name);
            if (!s) continue;
            if (transition_.active && (s == transition_.from || s == transition_.to))
                removeAfterTransition_.push_back(r.name);
            else if (s == current_)
                consoleLine("scene " + r.name + " is on screen and can't be removed");
            else
                destroyScene(r.name);
        } else {
            startGoto(r);
        }
    }
    applying_ = false;
}

static void setShown(Scene* s, bool shown) { s->view().visible = shown; }

void Director::startGoto(const Request& r) {
    if (transition_.active) finishTransition();
    auto fit = factories_.find(r.name);
    if (fit == factories_.end()) {
        consoleLine("no scene named " + r.name);
        return;
    }
    Scene* to = find(r.name);
    if (to == current_ && to) return;
    if (!to) {
        auto scene = fit->second();
        scene->name_ = r.name;
        scene->engine_ = &engine_;
        scene->view_ = engine_.stage().scenes().add<Group>();
        scene->view_->name = r.name;
        scene->view_->role = r.name;
        scene->tasks_ = std::make_unique<Tasks>(engine_.scheduler());
        to = scene.get();
        scenes_[r.name] = std::move(scene);
        to->create();
    }
    Scene* from = current_;
    current_ = to;
    engine_.stage().scenes().toFront(&to->view());
    to->view().x = 0;
    to->view().alpha = 1;
    setShown(to, true);
    for (Group* g : to->overlays_) g->visible = true;
    // A scene that is leaving takes no touches: a tap during its slide must not act on it.
    auto setTouchable = [](Scene* s, bool on) {
        s->view().touchable = on;
        for (Group* g : s->overlays_) g->touchable = on;
    };
    setTouchable(to, true);
    if (from) setTouchable(from, false);

    if (from) from->hide(Phase::Will);
    to->show(Phase::Will);
    transition_ = {true, from, to, r.effect, engine_.now(), r.ms};
    if (r.effect == Effect::None || r.ms <= 0) {
        finishTransition();
        return;
    }
    float w = float(engine_.area().width);
    if (r.effect == Effect::SlideLeft) to->view().x = w;
    if (r.effect == Effect::CrossFade) to->view().alpha = 0;
}

void Director::update(double nowMs) {
    if (!transition_.active) return;
    double k = transition_.ms > 0 ? std::clamp((nowMs - transition_.start) / transition_.ms, 0.0, 1.0) : 1.0;
    float w = float(engine_.area().width);
    Scene* from = transition_.from;
    Scene* to = transition_.to;
    if (transition_.effect == Effect::SlideLeft) {
        to->view().x = float(w * (1 - k));
        if (from) from->view().x = float(-w * k);
    } else if (transition_.effect == Effect::CrossFade) {
        to->view().alpha = float(k);
        if (from) from->view().alpha = float(1 - k);
    }
    if (k >= 1.0) finishTransition();
}

void Director::finishTransition() {
    Transition t = transition_;
    transition_ = {};
    t.to->view().x = 0;
    t.to->view().alpha = 1;
    if (t.from) {
        setShown(t.from, false);
        for (Group* g : t.from->overlays_) g->visible = false;
        t.from->view().x = 0;
        t.from->view().alpha = 1;
        t.from->hide(Phase::Did);
    }
    t.to->show(Phase::Did);
    auto removals = std::move(removeAfterTransition_);
    removeAfterTransition_.clear();
    for (auto& name : removals) {
        Scene* s = find(name);
        if (s && s != current_) destroyScene(name);
    }
}

void Director::destroyScene(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    std::unique_ptr<Scene> s = std::move(it->second);
    scenes_.erase(it);
    s->tasks_->cancelAll();
    s->destroy();
    s->tasks_->cancelAll();
    for (Group* g : s->overlays_) g->removeSelf();
    s->view_->removeSelf();
    // The scene object itself may be running (a handler of its own asked for this): free it at
    // the next safe point, with its objects.
    struct Holder : Group {
        std::unique_ptr<Scene> scene;
    };
    auto holder = std::make_unique<Holder>();
    holder->scene = std::move(s);
    retireObject(std::move(holder));
}

}  // namespace eng
