#pragma once

#include <cstdint>
#include <vector>

// Movies a stranger could send to keep the player busy, to make it hold more memory than any
// movie needs, or to run its sums past 32 bits; each a few kilobytes at the sizes the tests
// use (the huge pictures about 2 bits an 8 x 8 block). The tests and bench_swf_hostile build them
// here.
namespace swf_test {

using Bytes = std::vector<std::uint8_t>;

// Three frames, each with one DoAction of gotos GotoFrame actions that go in turn to the other
// two frames.
Bytes actionChainMovie(int gotos);

// One shape placed on the stage: edges straight edges going up and down between two points,
// shared out in runs among styles fill styles, each run also stroked with its own line style.
Bytes outlineMovie(int edges, int styles);

// A small JPEG (a stream from its start to its end marker) whose frame header declares
// side x side pixels that its data does not hold: a broken picture.
Bytes jpegDeclaring(int side);

// A whole grey JPEG of side x side pixels in the fewest bytes a baseline JPEG takes (two bits
// an 8 x 8 block: 122,500 bytes of data for 5,600 x 5,600).
Bytes wholeJpegOfSide(int side);

// count DefineBitsJPEG2 pictures of wholeJpegOfSide(side), each on a shape placed on the stage.
Bytes hugeJpegMovie(int count, int side = 5600);

// One shape that moves to (startX, 0) and then runs edges straight edges of +65,535 twips
// along x.
Bytes farShapeMovie(std::int32_t startX, int edges);

// One text whose first record has glyphs glyphs, each advancing by advance twips, and a
// second record that goes on where those end.
Bytes farTextMovie(std::int32_t advance, int glyphs);

} // namespace swf_test
