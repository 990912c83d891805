// Scenes: a screen with four steps, create, show and hide (each before and after the transition,
// Phase::Will and Phase::Did) and destroy. A scene that is left without being removed keeps its
// objects and state and only runs show on its return. Removing a scene destroys its view, its
// overlays and its tasks, so nothing it scheduled fires afterwards.
#pragma once
#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/Object.h"
#include "engine/time/Scheduler.h"

namespace eng {

class Engine;

enum class Phase { Will, Did };
enum class Effect { None, SlideLeft, CrossFade };

class Scene {
public:
    virtual ~Scene();
    virtual void create() {}
    virtual void show(Phase) {}
    virtual void hide(Phase) {}
    virtual void destroy() {}
    // The scene's named state, for the driver.
    virtual nlohmann::json state() const { return nlohmann::json::object(); }

    const std::string& name() const { return name_; }
    // The scene's content; transitions move and fade it.
    Group& view() { return *view_; }
    // A layer of the scene's own above every scene's content, untouched by transitions; created
    // on first use, stacked in the order of first use, shown while the scene is on screen.
    Group& overlay(const std::string& name);
    Tasks& tasks() { return *tasks_; }
    Engine& engine() {
        assert(engine_ && "a scene reaches its engine only once the director has made it");
        return *engine_;
    }

private:
    friend class Director;
    std::string name_;
    Engine* engine_ = nullptr;
    Group* view_ = nullptr;
    std::vector<Group*> overlays_;
    std::unique_ptr<Tasks> tasks_;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

class Director {
public:
    explicit Director(Engine& engine) : engine_(engine) {}
    ~Director();

    void define(const std::string& name, SceneFactory factory);
    // Requests; they take effect at apply(), which the engine calls once the current handler,
    // timer or frame has returned.
    void gotoScene(const std::string& name, Effect effect = Effect::None, double ms = 0);
    void removeScene(const std::string& name);
    void apply();
    // Moves the running transition on; called once per frame.
    void update(double nowMs);

    Scene* current() const { return current_; }
    std::string currentName() const { return current_ ? current_->name() : std::string(); }
    Scene* find(const std::string& name) const;
    bool transitioning() const { return transition_.active; }

private:
    struct Request {
        bool remove;
        std::string name;
        Effect effect;
        double ms;
    };
    void startGoto(const Request& r);
    void finishTransition();
    void destroyScene(const std::string& name);

    Engine& engine_;
    std::map<std::string, SceneFactory> factories_;
    std::map<std::string, std::unique_ptr<Scene>> scenes_;
    Scene* current_ = nullptr;
    std::vector<Request> pending_;
    std::vector<std::string> removeAfterTransition_;
    struct Transition {
        bool active = false;
        Scene* from = nullptr;
        Scene* to = nullptr;
        Effect effect = Effect::None;
        double start = 0, ms = 0;
    } transition_;
    bool applying_ = false;
};

}  // namespace eng
