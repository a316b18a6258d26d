// The bytes compiled into the executable: the two hero slides, the logo and
// the setup package. Each is read in place for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

struct byteView {
    const uint8_t* data;
    size_t size;
};

extern const byteView slideJpegA;  // hero slide 0, JPEG 1440×960
extern const byteView slideJpegB;  // hero slide 1, JPEG 1440×960
extern const byteView logoPng;     // logo, PNG 482×540; visible square (33, 8)–(448, 423)

// The embedded setup package; zero bytes when the build embeds none. Not
// const so that tests can point it at bytes of their own.
extern byteView setupPayload;
