/*
 * Records a synthetic GIF into a temporary folder, then decodes it with giflib to check that the
 * returned path, the frame count and the width are right.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/gui.h"
#include "gif_capture/gif_capture.h"

namespace fs = std::filesystem;

TEST(PlayerGifCapture, RecordsTheSyntheticFramesAndSaysWhereTheFileWent) {
    fs::path dir = fs::temp_directory_path() / "player_gif_capture_test";
    fs::remove_all(dir);
    std::string path;
    {
        // The inner scope destroys the engine before the file is opened, so the GIF must be
        // complete by then.
        engine::EngineConfig cfg;
        cfg.persistent_data_path = dir;
        engine::Engine e(cfg);
        engine::GuiSystem::Reset();
        path = player::RecordSyntheticGif(e, 0.5f);
        EXPECT_EQ(e.Find("GifCapture"), nullptr);
    }
    engine::GuiSystem::Reset();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), dir);
    int err = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &err);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(DGifSlurp(g), GIF_OK);
    EXPECT_EQ(g->ImageCount, 12);  // 0.5 s at 24 frames per second
    EXPECT_EQ(g->SWidth, 400);
    DGifCloseFile(g, &err);
    fs::remove_all(dir);
}
