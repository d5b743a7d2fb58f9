#pragma once

#include "subtitles/subtitles.h"

#include <vector>

// The subtitles of one part of a long recording, as the model gave them (times from the
// part's own start), and where the part starts in the recording.
struct SubtitlePart {
    qint64 offsetMs = 0;
    SubtitleDocument document;
};

// Joins the parts' subtitles into the recording's, parts in order of their offsets:
// - each cue moves by its part's offset; cues keep their order, none is added or lost;
// - a cue never runs past the start of the next part (the cut), so it never overlaps that
//   part's first cue; a cue the model placed wholly beyond its part's end keeps its text,
//   at the cut with no length;
// - cues without text (no line, or only blank lines) are dropped, and only those;
// - numbered cue identifiers (the model numbers each part from 1) are numbered again
//   through the whole; other identifiers stay;
// - the first part gives the format and the WebVTT header; blocks (NOTE, STYLE) stay before
//   the cue they preceded.
SubtitleDocument JoinSubtitleParts(std::vector<SubtitlePart> parts);
