#include "platform/terminal/GlyphFallback.h"

#include <string_view>

namespace zephyra {

namespace {

// Codes 0-31, then 127-255; the codes between are ASCII and stand for themselves.
constexpr std::string_view controlLookAlikes = " oo*****#o#o+dd*><|!PS_|^v><L-^v";
constexpr std::string_view upperLookAlikes =
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";

static_assert(controlLookAlikes.size() == 32 && upperLookAlikes.size() == 129);

}  // namespace

char asciiLookAlike(std::uint8_t code) {
    if (code < 32) return controlLookAlikes[code];
    if (code < 127) return static_cast<char>(code);
    return upperLookAlikes[code - 127u];
}

LineDrawing lineDrawingOf(std::uint8_t code) {
    using enum LineDrawing;
    switch (code) {
        case 179:
        case 186:
            return VLine;
        case 196:
        case 205:
            return HLine;
        case 218:
        case 201:
        case 213:
        case 214:
            return ULCorner;
        case 191:
        case 187:
        case 183:
        case 184:
            return URCorner;
        case 192:
        case 200:
        case 211:
        case 212:
            return LLCorner;
        case 217:
        case 188:
        case 189:
        case 190:
            return LRCorner;
        case 195:
        case 204:
        case 198:
        case 199:
            return LTee;
        case 180:
        case 185:
        case 181:
        case 182:
            return RTee;
        case 194:
        case 203:
        case 209:
        case 210:
            return TTee;
        case 193:
        case 202:
        case 207:
        case 208:
            return BTee;
        case 197:
        case 206:
        case 215:
        case 216:
            return Plus;
        case 176:
            return Board;
        case 177:
        case 178:
            return CheckerBoard;
        case 219:
            return Block;
        case 24:
        case 30:
            return UpArrow;
        case 25:
        case 31:
            return DownArrow;
        case 27:
        case 17:
            return LeftArrow;
        case 26:
        case 16:
            return RightArrow;
        case 4:
            return Diamond;
        case 7:
        case 249:
        case 250:
        case 254:
            return Bullet;
        case 248:
            return Degree;
        case 241:
            return PlusMinus;
        case 242:
            return GreaterEqual;
        case 243:
            return LessEqual;
        case 227:
            return Pi;
        case 156:
            return Sterling;
        default:
            return None;
    }
}

}  // namespace zephyra
