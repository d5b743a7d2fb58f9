/*
 * Merges subtitle parts, each timed from its own offset, into one document. Parts are put in
 * offset order and the first one's format and header are kept. Each part's cues are shifted by its
 * offset and cut off at the next part's offset, so parts never overlap. Blank cues are dropped,
 * numeric identifiers are renumbered in joined order, and each part's blocks are re-anchored to
 * where their cues landed.
 */
#include "subtitles/partjoin.h"

#include <algorithm>
#include <limits>

namespace {

bool hasText(const SubtitleCue& cue)
{
    return std::any_of(cue.lines.cbegin(), cue.lines.cend(),
                       [](const QString& line) { return !line.trimmed().isEmpty(); });
}

bool isNumber(const QString& identifier)
{
    return !identifier.isEmpty() &&
           std::all_of(identifier.cbegin(), identifier.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

SubtitleDocument JoinSubtitleParts(std::vector<SubtitlePart> parts)
{
    // stable_sort keeps the given order of parts that share an offset.
    std::stable_sort(parts.begin(), parts.end(), [](const SubtitlePart& a, const SubtitlePart& b) {
        return a.offsetMs < b.offsetMs;
    });
    SubtitleDocument joined;
    if (parts.empty())
        return joined;
    joined.format = parts.front().document.format;
    joined.header = parts.front().document.header;
    joined.headerLines = parts.front().document.headerLines;

    for (std::size_t p = 0; p < parts.size(); ++p) {
        const SubtitlePart& part = parts[p];
        const qint64 cut =
            p + 1 < parts.size() ? parts[p + 1].offsetMs : std::numeric_limits<qint64>::max();
        const std::vector<SubtitleCue>& cues = part.document.cues;
        // Where each of the part's cues lands in the joined list, for the blocks before it.
        std::vector<std::size_t> landing(cues.size() + 1);
        for (std::size_t c = 0; c < cues.size(); ++c) {
            // Recorded before a blank cue is skipped, so a block anchored on a dropped cue lands
            // just before the next kept one.
            landing[c] = joined.cues.size();
            if (!hasText(cues[c]))
                continue;
            SubtitleCue cue = cues[c];
            // E.g. offset 60000 with the next part at 62000: a cue at 1000–3000 becomes
            // 61000–62000, its end clamped to the cut; a cue starting past 62000 collapses to
            // 62000–62000.
            cue.startMs = std::min(cue.startMs + part.offsetMs, cut);
            cue.endMs = std::clamp(cue.endMs + part.offsetMs, cue.startMs, cut);
            // A numeric identifier becomes the cue's 1-based position in the joined list, e.g. the
            // fifth kept cue gets "5"; other identifiers stay as they are.
            if (isNumber(cue.identifier))
                cue.identifier = QString::number(joined.cues.size() + 1);
            joined.cues.push_back(std::move(cue));
        }
        landing[cues.size()] = joined.cues.size();
        for (const SubtitleBlock& block : part.document.blocks) {
            // Out-of-range anchors are clamped: -1 goes before the part's first cue, and anything
            // past the end goes after its last.
            const auto before = std::clamp<qsizetype>(block.beforeCue, 0, qsizetype(cues.size()));
            joined.blocks.push_back({qsizetype(landing[std::size_t(before)]), block.lines});
        }
    }
    return joined;
}
