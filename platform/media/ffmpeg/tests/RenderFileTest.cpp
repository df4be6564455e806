/*
 * Renders a one-second WAV file into a filter graph and checks what renderFile adds, connects and
 * leaves behind. The fixture writes the file from a ramp and hands out a factory that counts the
 * renderers it makes, so a test can tell a new renderer from a reused input. The graph has no
 * clock, which lets a run finish as fast as the data flows.
 */
#include <gtest/gtest.h>

#include "platform/media/FilterGraph.h"
#include "platform/media/ffmpeg/FfmpegFilterResult.h"
#include "platform/media/ffmpeg/RenderFile.h"
#include "platform/media/ffmpeg/tests/FileFixtures.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
using file_fixtures::asSamples;
using file_fixtures::ramp;
using file_fixtures::waitForEvent;
namespace fs = std::filesystem;

namespace {

// The order of the members matters: wav is built from dir, so dir has to be initialised first.
struct RenderFileTest : ::testing::Test {
    fs::path dir = testing_support::TestEnvironment::makeScratchDir("render");
    fs::path wav = dir / "tone.wav";
    std::vector<std::int16_t> pcm = ramp(22050);
    FilterGraph graph;
    int made = 0;
    std::shared_ptr<CollectingRenderer> madeRenderer;

    void SetUp() override
    {
        testing_support::writePcmWav(wav, 22050, 1, pcm);
        ASSERT_EQ(graph.setClock(nullptr), S_OK);
    }

    // The returned function captures the fixture, so it must not be called after the test ends.
    // The fixture keeps a reference to the latest renderer, through which a test reads the
    // collected bytes.
    AudioRendererFactory factory()
    {
        return [this] {
            ++made;
            madeRenderer = std::make_shared<CollectingRenderer>();
            return madeRenderer;
        };
    }
};

} // namespace

TEST_F(RenderFileTest, MakesARendererWhenNoInputIsFree)
{
    ASSERT_EQ(renderFile(graph, wav, factory()), S_OK);
    ASSERT_EQ(made, 1);
    ASSERT_EQ(graph.filters().size(), 2u);
    ASSERT_EQ(graph.run(), S_OK);
    // Waiting for the abort code as well makes a failed run end at once with the wrong code
    // instead of using up the ten seconds.
    ASSERT_EQ(waitForEvent(graph, { EC_COMPLETE, EC_ERRORABORT }, 10s).code, EC_COMPLETE);
    EXPECT_EQ(asSamples(madeRenderer->allBytes()), pcm);
}

TEST_F(RenderFileTest, UsesTheFirstFreeInputThatTakesPcm)
{
    auto refusing = std::make_shared<CollectingRenderer>();
    refusing->setTypeFilter([](const MediaType&) { return false; });
    auto taken = std::make_shared<CollectingRenderer>();
    auto freeOne = std::make_shared<CollectingRenderer>();
    ASSERT_EQ(graph.addFilter(refusing, "Refusing"), S_OK);
    ASSERT_EQ(graph.addFilter(freeOne, "Free"), S_OK);
    // The order of adding decides the result: the refusing input is passed over, the free one is
    // taken, and this one stays unconnected until the second file.
    ASSERT_EQ(graph.addFilter(taken, "Taken"), S_OK);

    ASSERT_EQ(renderFile(graph, wav, factory()), S_OK);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(refusing->input().isConnected());
    EXPECT_TRUE(freeOne->input().isConnected());
    EXPECT_FALSE(taken->input().isConnected());

    // A second file finds the next free input.
    ASSERT_EQ(renderFile(graph, wav, factory()), S_OK);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(taken->input().isConnected());
}

// A failing render leaves the graph as it was.
TEST_F(RenderFileTest, FailureLeavesNothingBehind)
{
    auto refusing = [] {
        auto r = std::make_shared<CollectingRenderer>();
        r->setTypeFilter([](const MediaType&) { return false; });
        return r;
    };
    struct Case {
        const char* name;
        fs::path file;
        AudioRendererFactory factory;
        HRESULT expected;
    };
    // The last two cases bring their own factories, which do not touch the counter, so the check
    // of made after the loop speaks for the missing file alone.
    const Case cases[] = {
        { "missing file", dir / "missing.wav", factory(), HRESULT_FROM_WIN32(2) },
        { "no renderer can be made", wav, [] { return std::shared_ptr<BaseFilter>(); },
            VFW_E_NO_AUDIO_HARDWARE },
        { "the renderer refuses the type", wav, refusing, VFW_E_NO_ACCEPTABLE_TYPES },
    };
    // All cases share one graph, so a filter left by one case would also show up in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(renderFile(graph, c.file, c.factory), c.expected);
        EXPECT_TRUE(graph.filters().empty());
    }
    EXPECT_EQ(made, 0) << "no renderer is made for a file that cannot be opened";

    ASSERT_EQ(renderFile(graph, wav, factory()), S_OK);
    ASSERT_EQ(graph.run(), S_OK);
    EXPECT_EQ(renderFile(graph, wav, factory()), VFW_E_NOT_STOPPED);
    // Still the source and the renderer of the first file: the refused call added nothing.
    EXPECT_EQ(graph.filters().size(), 2u);
}

// The process-wide default renderer can be replaced, as tests and programs without sound do.
TEST_F(RenderFileTest, DefaultRendererCanBeReplaced)
{
    setDefaultAudioRendererFactory(factory());
    ASSERT_EQ(renderFile(graph, wav), S_OK);
    EXPECT_EQ(made, 1);
    // An empty function takes the fixture's factory out of the process-wide setting, and the
    // getter must still return one that can be called.
    setDefaultAudioRendererFactory({});
    EXPECT_TRUE(defaultAudioRendererFactory());
}
