#include "Pictures.h"

#include <QImage>

namespace {

// clang-format off
// In every picture "." is the colour of the bottom-left pixel.
const char* const kInfoXpm[] = {
    "16 16 3 1",
    ". c #808000", "y c #FFFF00", "k c #000000",
    "................",
    ".....kkkkk......",
    "....kyyyyyk.....",
    "...kyykkkyyk....",
    "...kyyk.kyyk....",
    "....kk..kyyk....",
    ".......kyyk.....",
    "......kyyk......",
    "......kyyk......",
    "......kyyk......",
    ".......kk.......",
    "......kkkk......",
    "......kyyk......",
    "......kyyk......",
    ".......kk.......",
    "................"
};

const char* const kNewXpm[] = {
    "16 16 2 1",
    ". c #808000", "k c #000000",
    "................",
    "................",
    "..kkkkkkkkkkkk..",
    "................",
    "..kkkkkkkkkkkk..",
    "................",
    "..kkkkkkkkkkkk..",
    "................",
    "..kkkkkkkkkkkk..",
    "................",
    "..kkkkkkkkkkkk..",
    "................",
    "..kkkkkkk.......",
    "................",
    "................",
    "................"
};

const char* const kChangeXpm[] = {
    "16 16 6 1",
    ". c #808000", "k c #000000", "y c #FFFF00", "o c #FFC0A0", "g c #808080", "w c #FFFFFF",
    "................",
    ".kkkkkkkkkk.kkkk",
    ".kwwwwwwwwkkkyyk",
    ".kwwwwwwwwkkyyyk",
    ".kwggggggkkyyykk",
    ".kwwwwwwkkyyykk.",
    ".kwggggkkyyykk..",
    ".kwwwwkkyyykk...",
    ".kwggkkyyykk....",
    ".kwwwkyyykk.....",
    ".kwggooykkk.....",
    ".kwwkokkkwk.....",
    ".kwkkggggwk.....",
    ".kwwwwwwwwk.....",
    ".kkkkkkkkkk.....",
    "................"
};

const char* const kDeleteXpm[] = {
    "16 16 2 1",
    ". c #808000", "k c #000000",
    "................",
    "................",
    "................",
    "...kk......kk...",
    "....kk....kk....",
    ".....kk..kk.....",
    "......kkkk......",
    ".......kk.......",
    "......kkkk......",
    ".....kk..kk.....",
    "....kk....kk....",
    "...kk......kk...",
    "..kk........kk..",
    "................",
    "................",
    "................"
};

const char* const kSearchXpm[] = {
    "16 16 4 1",
    ". c #808000", "g c #808080", "w c #FFFFFF", "k c #000000",
    "................",
    "...kkk....kkk...",
    "..kkkkk..kkkkk..",
    "..kggkk..kggkk..",
    "..kggkk..kggkk..",
    "..kggkkkkkggkk..",
    "..kggkkkkkggkk..",
    "..kkkkkkkkkkkk..",
    "..kkgkkkkkkgkk..",
    ".kkwggkkkkwggkk.",
    ".kgggggkkgggggk.",
    ".kkgggkkkkgggkk.",
    "..kkgkk..kkgkk..",
    "...kkk....kkk...",
    "................",
    "................"
};

// Side by side: the normal picture and the outline used while disabled.
const char* const kPreviousXpm[] = {
    "32 16 5 1",
    ". c #808000", "m c #800000", "g c #808080", "r c #FF0000", "w c #FFFFFF",
    "................................",
    "........m...............g.......",
    ".......mm..............ggw......",
    "......mrm.............g.gw......",
    ".....mrrm............g.wgw......",
    "....mrrrrmmmmm......g.w..ggggg..",
    "...mrrrrrrrrrm.....g.w....wwwgw.",
    "..mrrrrrrrrrrm....g.w........gw.",
    "..mrrrrrrrrrrm....gw.........gw.",
    "...mrrrrrrrrrm.....g.........gw.",
    "....mrrrrmmmmm......g....gggggw.",
    ".....mrrm............g..g.wwwww.",
    "......mrm.............g.gw......",
    ".......mm..............ggw......",
    "........m...............gw......",
    ".........................w......"
};

// Side by side: the normal picture and the outline used while disabled.
const char* const kNextXpm[] = {
    "32 16 5 1",
    ". c #808000", "m c #800000", "g c #808080", "r c #FF0000", "w c #FFFFFF",
    "................................",
    ".......m...............g........",
    ".......mm..............gg.......",
    ".......mrm.............gwg......",
    ".......mrrm............gw.g.....",
    "..mmmmmrrrrm......ggggg.w..g....",
    "..mrrrrrrrrrm.....gwwwww....g...",
    "..mrrrrrrrrrrm....gw.........g..",
    "..mrrrrrrrrrrm....gw.........gw.",
    "..mrrrrrrrrrm.....gw........g.w.",
    "..mmmmmrrrrm......ggggg....g.w..",
    ".......mrrm........wwwwg..g.w...",
    ".......mrm.............gwg.w....",
    ".......mm..............gg.w.....",
    ".......m...............gww......",
    "........................w......."
};

const char* const kProgramIconXpm[] = {
    "32 32 7 1",
    ". c #808000", "k c #000000", "d c #404040", "g c #808080", "r c #FF0000", "b c #0000FF", "w c #FFFFFF",
    "................................",
    "............kkkk................",
    "............kbbk................",
    ".........kkkkkkkkkkkkkk.........",
    ".........kwwwwwwwwwwwwk.........",
    ".........kwwwwwwwwwwwwkkkkk.....",
    ".....kkkkkwwwwwwwwwwwwkwwwk.....",
    ".....kwwwkwggggggggggwkwwwk.....",
    ".....kwwwkwwwwwwwwwwwwkwwk......",
    "......kwwkwwwwwwwwwwwwkwwk......",
    "......kwwkwggggggggggwkwwk......",
    "......kwwkwwwwwwwwwwwwkwwk......",
    "......kwwkwwwwwwwwwwwwkwwk......",
    "......kwwkwggggggggggwkwwk......",
    ".....kkkwkwwwwwwwwwwwwkwkkk.....",
    ".....kdkwkwwwwwwwwwwwwkwkdk.....",
    ".....kdkwkwggggggggggwkwkdk.....",
    "..kkkkdkwkwwwwwwwwwwwwkwkdkkkkk.",
    "..krkkkkkkkkkkkkkkkkkkkkkkkkrkk.",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    "..kkkkdkkkkkkkkkkkkkkkkkkdkkkkk.",
    ".....kdk.kwwwwwwwwwwwwkkkdk.....",
    ".....kdk.kggggggggggggk.kdk.....",
    ".....kdk.kwwwwwwwwwwwwk.kdk.....",
    ".....kdk.kggggggggggggk.kdk.....",
    ".....kdk.kkkkkkkkkkkkkk.kdk.....",
    ".....kdk................kdk.....",
    ".....kkkkkkkkkkkkkkkkkkkkkk.....",
    ".....kggggggggggggggggggggk.....",
    ".....kkkkkkkkkkkkkkkkkkkkkk.....",
    "................................",
    "................................"
};
// clang-format on

// The same card index drawn again for 16 x 16, where halving the large one
// would break its lines.
// clang-format off
const char* const kSmallProgramIconXpm[] = {
    "16 16 7 1",
    ". c #808000",
    "k c #000000",
    "d c #404040",
    "g c #808080",
    "r c #FF0000",
    "b c #0000FF",
    "w c #FFFFFF",
    "................",
    "......kbbk......",
    "....kkkkkkkk....",
    "....kwwwwwwk....",
    "..kkkwggggwkkk..",
    "..kwkwwwwwwkwk..",
    "..kwkwggggwkwk..",
    "..kdkwwwwwwkdk..",
    ".kkkkkkkkkkkkkk.",
    ".rkkkkkkkkkkkkr.",
    ".kkkkkkkkkkkkkk.",
    "..kdkwggggwkdk..",
    "..kdkkkkkkkkdk..",
    "..kkkkkkkkkkkk..",
    "..kggggggggggk..",
    "..kkkkkkkkkkkk..",
};
// clang-format on

QImage WithBottomLeftTransparent(const QImage& picture) {
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparentColour = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == transparentColour) image.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return image;
}

QPixmap TransparentPixmap(const QImage& picture) {
    return QPixmap::fromImage(WithBottomLeftTransparent(picture));
}

QIcon SinglePicture(const char* const xpm[]) { return QIcon(TransparentPixmap(QImage(xpm))); }

QIcon PictureWithDisabledOutline(const char* const xpm[]) {
    const QImage both(xpm);
    const int width = both.width() / 2;
    QIcon icon;
    icon.addPixmap(TransparentPixmap(both.copy(0, 0, width, both.height())), QIcon::Normal);
    icon.addPixmap(TransparentPixmap(both.copy(width, 0, width, both.height())), QIcon::Disabled);
    return icon;
}

}  // namespace

QIcon ButtonIcon(TButtonPicture picture) {
    switch (picture) {
    case TButtonPicture::Info: return SinglePicture(kInfoXpm);
    case TButtonPicture::New: return SinglePicture(kNewXpm);
    case TButtonPicture::Change: return SinglePicture(kChangeXpm);
    case TButtonPicture::Delete: return SinglePicture(kDeleteXpm);
    case TButtonPicture::Search: return SinglePicture(kSearchXpm);
    case TButtonPicture::Previous: return PictureWithDisabledOutline(kPreviousXpm);
    case TButtonPicture::Next: return PictureWithDisabledOutline(kNextXpm);
    }
    return {};
}

QPixmap ProgramIcon() { return TransparentPixmap(QImage(kProgramIconXpm)); }

QImage ProgramIconPicture(int size) {
    const bool fromLarge = size % 32 == 0;
    const QImage drawing =
        WithBottomLeftTransparent(QImage(fromLarge ? kProgramIconXpm : kSmallProgramIconXpm));
    return drawing.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
