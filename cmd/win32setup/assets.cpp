/*
 * Turns each begin and end symbol pair declared below into a byteView that points at the bytes in
 * place, with the size taken as end minus begin.
 */
#include "assets.h"

extern "C" {
extern const uint8_t orvSlideABegin[], orvSlideAEnd[];
extern const uint8_t orvSlideBBegin[], orvSlideBEnd[];
extern const uint8_t orvLogoBegin[], orvLogoEnd[];
extern const uint8_t orvPayloadBegin[], orvPayloadEnd[];
}

namespace {
byteView between(const uint8_t* begin, const uint8_t* end) { return {begin, static_cast<size_t>(end - begin)}; }
}  // namespace

const byteView slideJpegA = between(orvSlideABegin, orvSlideAEnd);
const byteView slideJpegB = between(orvSlideBBegin, orvSlideBEnd);
const byteView logoPng = between(orvLogoBegin, orvLogoEnd);
byteView setupPayload = between(orvPayloadBegin, orvPayloadEnd);
