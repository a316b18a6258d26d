/* Places the embedded files in a read-only section, so that each is read in
   place and never copied. The build passes each file's full path. */
#define ORV_CAT2(a, b) a##b
#define ORV_CAT(a, b) ORV_CAT2(a, b)
#define ORV_SYM(name) ORV_CAT(__USER_LABEL_PREFIX__, name)

#if defined(_WIN32)
    .section .rdata, "dr"
#else
    .section .rodata
#endif

#define ORV_EMBED(name, file)          \
    .balign 16;                        \
    .globl ORV_SYM(name##Begin);       \
    .globl ORV_SYM(name##End);         \
ORV_SYM(name##Begin):                  \
    .incbin file;                      \
ORV_SYM(name##End):

ORV_EMBED(orvSlideA, ORV_SLIDE_A_FILE)
ORV_EMBED(orvSlideB, ORV_SLIDE_B_FILE)
ORV_EMBED(orvLogo, ORV_LOGO_FILE)

    .balign 16
    .globl ORV_SYM(orvPayloadBegin)
    .globl ORV_SYM(orvPayloadEnd)
ORV_SYM(orvPayloadBegin):
#if defined(ORV_PAYLOAD_FILE)
    .incbin ORV_PAYLOAD_FILE
#endif
ORV_SYM(orvPayloadEnd):

#if !defined(_WIN32)
    .section .note.GNU-stack, "", @progbits
#endif
