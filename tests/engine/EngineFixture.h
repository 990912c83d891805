// An engine on the virtual clock with the headless backends and the offscreen renderer, for
// tests of the engine's own behaviour. Pictures come from a small folder the fixture draws.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/render/Renderer.h"

namespace qtest {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs frames at 60 per second for `ms` of virtual time.
    void advance(double ms);
    // Writes a PNG of w x h pixels filled with one colour into the fixture's resource folder.
    void writePicture(const std::string& path, int w, int h, uint32_t argb);

    std::string resources, documents;
    eng::VirtualClock clock;
    eng::EventLog log;
    std::unique_ptr<eng::Renderer> renderer;
    std::unique_ptr<eng::Engine> engine;
    uint64_t frame = 0;
    int screenW = 640, screenH = 1024;
    std::string model = "Desktop";
};

}  // namespace qtest
