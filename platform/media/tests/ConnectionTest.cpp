/*
 * Exercises how a FilterGraph joins, refuses and releases pins, judging each call by its result
 * code and then by the state of the pins. The fixture adds an unconnected source and sink, and
 * each test makes the connections it needs, adding further filters where the case calls for them.
 * Data content plays no part here; the one change of state is a pause, used to show that
 * connections are fixed until the graph is stopped.
 */
#include <gtest/gtest.h>

#include "platform/media/FilterGraph.h"
#include "platform/media/InfiniteTee.h"
#include "platform/media/testing/BufferSource.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "platform/media/tests/TestFilters.h"

using namespace media;
using namespace media_testing;
using media_test::InvertFilter;

namespace {

// googletest builds a new fixture for each test, so a type filter or connection set in one cannot
// leak into the next. `pcm` has to stay declared before `source`, whose initializer reads it.
struct Chain : ::testing::Test {
    FilterGraph graph;
    MediaType pcm = MediaType::pcm(22050, 1, 16);
    std::shared_ptr<BufferSource> source = std::make_shared<BufferSource>(pcm);
    std::shared_ptr<CollectingRenderer> sink = std::make_shared<CollectingRenderer>();

    void SetUp() override
    {
        ASSERT_EQ(graph.addFilter(source, "Source"), S_OK);
        ASSERT_EQ(graph.addFilter(sink, "Sink"), S_OK);
    }
};

} // namespace

TEST_F(Chain, RefusedTypeFailsTheConnectionAndLeavesBothPinsFree)
{
    // The source offers 22050 Hz, so a sink that insists on 44100 Hz refuses it.
    sink->setTypeFilter([](const MediaType& t) { return t.format->samplesPerSec == 44100; });

    EXPECT_EQ(graph.connect(source->output(), sink->input()), VFW_E_NO_ACCEPTABLE_TYPES);
    // Naming a type changes the error: the search above ran out of candidates, while here one
    // given type was turned down.
    EXPECT_EQ(graph.connect(source->output(), sink->input(), &pcm), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_FALSE(source->output().isConnected());
    EXPECT_FALSE(sink->input().isConnected());
}

TEST_F(Chain, ConnectionAgreesOnTheOfferedTypeAndRefusesASecondOne)
{
    // Only the major type is set, so this is a pattern; the connection must still settle on the
    // source's full type.
    MediaType anyAudio;
    anyAudio.majorType = MajorType::Audio;
    ASSERT_EQ(graph.connect(source->output(), sink->input(), &anyAudio), S_OK);
    EXPECT_EQ(sink->input().connectionMediaType(), pcm);
    EXPECT_EQ(source->output().connectedTo(), &sink->input());

    auto other = std::make_shared<CollectingRenderer>();
    ASSERT_EQ(graph.addFilter(other, "Other"), S_OK);
    EXPECT_EQ(graph.connect(source->output(), other->input()), VFW_E_ALREADY_CONNECTED);
}

TEST_F(Chain, GraphChecksNamesPinsAndState)
{
    EXPECT_EQ(graph.addFilter(std::make_shared<CollectingRenderer>(), "Sink"), VFW_E_DUPLICATE_NAME);
    // The name is new but the filter object is already in the graph, which is a different error
    // from a duplicate name.
    EXPECT_EQ(graph.addFilter(sink, "Again"), E_INVALIDARG);
    EXPECT_EQ(graph.connect(sink->input(), source->output()), VFW_E_INVALID_DIRECTION);

    auto stranger = std::make_shared<CollectingRenderer>();
    EXPECT_EQ(graph.connect(source->output(), stranger->input()), VFW_E_NOT_IN_GRAPH);

    ASSERT_EQ(graph.connect(source->output(), sink->input()), S_OK);
    // Pausing is enough to leave the stopped state, and with it the right to change connections.
    ASSERT_EQ(graph.pause(), S_OK);
    EXPECT_EQ(graph.disconnect(sink->input()), VFW_E_NOT_STOPPED);
    EXPECT_EQ(graph.removeFilter(*sink), VFW_E_NOT_STOPPED);
    ASSERT_EQ(graph.stop(), S_OK);
    EXPECT_EQ(graph.removeFilter(*sink), S_OK);
    EXPECT_FALSE(source->output().isConnected()) << "removing a filter disconnects it";
    // The fixture's own shared_ptr keeps the sink alive, so it can still be named after the graph
    // has let go of it.
    EXPECT_EQ(graph.removeFilter(*sink), VFW_E_NOT_FOUND);
}

TEST_F(Chain, InPlaceFilterPassesTheTypeThroughAndAsksDownstream)
{
    auto invert = std::make_shared<InvertFilter>();
    ASSERT_EQ(graph.addFilter(invert, "Invert"), S_OK);
    // Its output cannot connect before its input knows the type.
    EXPECT_NE(graph.connect(invert->output(), sink->input()), S_OK);
    ASSERT_EQ(graph.connectChain({ source.get(), invert.get(), sink.get() }), S_OK);
    EXPECT_EQ(sink->input().connectionMediaType(), pcm);

    // With the output connected, the input also needs the downstream pin's consent.
    ASSERT_EQ(graph.disconnect(invert->input()), S_OK);
    // InvertFilter itself takes any PCM, so the refusal of this mono type must come from the sink,
    // which now wants two channels.
    sink->setTypeFilter([](const MediaType& t) { return t.format->channels == 2; });
    EXPECT_EQ(graph.connect(source->output(), invert->input(), &pcm), VFW_E_TYPE_NOT_ACCEPTED);

    auto text = std::make_shared<BufferSource>(MediaType::stream(STREAM_SUBTYPE_WAVE));
    ASSERT_EQ(graph.addFilter(text, "Text"), S_OK);
    EXPECT_EQ(graph.connect(text->output(), invert->input()), VFW_E_NO_ACCEPTABLE_TYPES);
}

TEST_F(Chain, TeeAlwaysKeepsOneFreeOutput)
{
    auto tee = std::make_shared<InfiniteTee>();
    auto second = std::make_shared<CollectingRenderer>();
    ASSERT_EQ(graph.addFilter(tee, "Tee"), S_OK);
    ASSERT_EQ(graph.addFilter(second, "Second"), S_OK);
    ASSERT_EQ(tee->outputs().size(), 1u);

    ASSERT_EQ(graph.connect(source->output(), tee->input()), S_OK);
    ASSERT_EQ(graph.connect(*tee->outputs()[0], sink->input()), S_OK);
    ASSERT_EQ(tee->outputs().size(), 2u);
    // With a single receiver there is nobody to share the buffer with, so it need not be
    // read-only.
    EXPECT_FALSE(tee->outputs()[0]->deliversReadOnly());
    // Index 1 is the free output that appeared when the first one was connected; using it up makes
    // a third.
    ASSERT_EQ(graph.connect(*tee->outputs()[1], second->input()), S_OK);
    EXPECT_EQ(tee->outputs().size(), 3u);
    EXPECT_EQ(tee->outputs()[2]->name(), "Output3");
    EXPECT_TRUE(tee->outputs()[0]->deliversReadOnly()) << "two receivers share each buffer";
    EXPECT_EQ(second->input().connectionMediaType(), pcm);
}
