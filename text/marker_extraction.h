// Marker extraction: cutting values out of page text between fixed marker strings.
//
// Contract: free functions without state, callable from any thread at any time.
// Texts are UTF-8 bytes; positions are 1-based byte positions and 0 means "not
// found". Because UTF-8 is self-synchronising, a byte search for a marker that is
// itself valid UTF-8 finds exactly the character occurrences. Searches are exact
// and case-sensitive; an empty marker is never found, except where a function
// gives it its own meaning. Nothing throws (beyond std::bad_alloc); a marker
// that is not found gives the empty string (or 0). Results are new strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text after the first StartMarker (or from the very start when it is empty),
// after the first SecondMarker that follows it (skipped when empty), up to the
// first EndMarker after that (or to the end of Text when EndMarker is empty).
// Empty when a non-empty marker is not found.
std::string ExtractBetween(std::string_view Text, std::string_view StartMarker,
                           std::string_view SecondMarker, std::string_view EndMarker);

// Reads backwards from the end: the last Anchor, then (unless SecondAnchor is
// empty) the last SecondAnchor wholly before it, then the last StartMarker wholly
// before that; the result is the text strictly between the StartMarker and the
// anchor found last. Empty when any of them is missing, or when Anchor or
// StartMarker is empty.
std::string ExtractBetweenBackward(std::string_view Text, std::string_view Anchor,
                                   std::string_view SecondAnchor, std::string_view StartMarker);

// The 1-based position of the last occurrence of SubText that lies wholly within
// the first Limit bytes of Text (overlapping occurrences count); 0 when SubText is
// empty, Limit is 0 or below, or there is none.
int32_t LastPos(std::string_view SubText, std::string_view Text, int32_t Limit);

// Text with every occurrence of From replaced by To, scanning left to right
// without overlaps and never searching inserted text again. An empty From leaves
// Text unchanged; an empty To deletes the occurrences.
std::string ReplaceAll(std::string_view Text, std::string_view From, std::string_view To);
