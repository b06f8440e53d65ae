/*
 * Assembles the six DejaVu files into the program's read-only data and maps each FontFace to its
 * bytes and its name. QV_INCBIN emits assembler that places a file between a _begin symbol and an
 * _end symbol. kFaces pairs those symbols with a name, and both lookups index it by the enum's
 * value. The returned spans point at that static data, so they stay valid for the whole run.
 */
#include "font_data.hpp"

// Each face is pulled into .rodata by the assembler; the symbols mark its
// first byte and the byte after its last.
#define QV_INCBIN(sym, file)                                                   \
    asm(".section .rodata\n"                                                   \
        ".balign 16\n"                                                         \
        ".global " #sym "_begin\n" #sym "_begin:\n"                            \
        ".incbin \"" QV_DEJAVU_DIR "/" file "\"\n"                             \
        ".global " #sym "_end\n" #sym "_end:\n"                                \
        ".byte 0\n"                                                            \
        ".previous\n");                                                        \
    extern "C" const unsigned char sym##_begin[];                              \
    extern "C" const unsigned char sym##_end[];

// The zero byte each macro writes follows its _end symbol, so a face's span never includes it.
// QV_DEJAVU_DIR must be defined at build time for the .incbin paths to resolve.
QV_INCBIN(qv_font_sans, "DejaVuSans.ttf")
QV_INCBIN(qv_font_bold, "DejaVuSans-Bold.ttf")
QV_INCBIN(qv_font_mono, "DejaVuSansMono.ttf")
QV_INCBIN(qv_font_serif, "DejaVuSerif.ttf")
QV_INCBIN(qv_font_serif_it, "DejaVuSerif-Italic.ttf")
QV_INCBIN(qv_font_serif_bf, "DejaVuSerif-Bold.ttf")

namespace qv {

namespace {

struct FaceBytes {
    const unsigned char* begin;
    const unsigned char* end;
    std::string_view name;
};

// The entries must follow the order of FontFace, because the enum's value is the index: Sans is 0
// and SerifBf is 5.
const FaceBytes kFaces[kFontFaceCount] = {
    {qv_font_sans_begin, qv_font_sans_end, "sans"},
    {qv_font_bold_begin, qv_font_bold_end, "bold"},
    {qv_font_mono_begin, qv_font_mono_end, "mono"},
    {qv_font_serif_begin, qv_font_serif_end, "serif"},
    {qv_font_serif_it_begin, qv_font_serif_it_end, "serif-it"},
    {qv_font_serif_bf_begin, qv_font_serif_bf_end, "serif-bf"},
};

}  // namespace

// The length is the distance from a face's first byte to its _end symbol.
std::span<const unsigned char> font_face_bytes(FontFace face) {
    const FaceBytes& f = kFaces[static_cast<std::size_t>(face)];
    return {f.begin, static_cast<std::size_t>(f.end - f.begin)};
}

// Each name refers to a string literal, so the view never dangles.
std::string_view font_face_name(FontFace face) { return kFaces[static_cast<std::size_t>(face)].name; }

}  // namespace qv
