#pragma once

// The bottom corner a peek card sits in on a wide window: the map's is leading, the graph's
// trailing.
enum class CoverPeekCorner { leading, trailing };
