// The built-in wallpapers' JPEG files (assets/wallpapers, drawn by tools/wallpapers.cpp), kept
// in the program image, so that korvel.exe stays one file. This file holds nothing else, so the
// section switches of the assembler lines below cannot meet the compiler's own code;
// wallpaper_jpeg in wallpaper.cpp reads them.

#if defined(_WIN32)
#define KORVEL_PHOTO_SECTION ".section .rdata,\"dr\"\n"
#else
#define KORVEL_PHOTO_SECTION ".section .rodata\n"
#endif

#define KORVEL_PHOTO(symbol, file)                                             \
  __asm__(KORVEL_PHOTO_SECTION ".balign 16\n.globl " #symbol "\n" #symbol ":\n" \
          ".incbin \"" KORVEL_WALLPAPER_DIR "/" file "\"\n.globl " #symbol      \
          "_end\n" #symbol "_end:\n.text\n");

KORVEL_PHOTO(korvel_wallpaper_0, "christmas-village.jpg")
KORVEL_PHOTO(korvel_wallpaper_1, "mountain-chalet.jpg")
KORVEL_PHOTO(korvel_wallpaper_2, "old-town.jpg")
KORVEL_PHOTO(korvel_wallpaper_3, "river-lodge.jpg")
KORVEL_PHOTO(korvel_wallpaper_4, "stone-cottage.jpg")
KORVEL_PHOTO(korvel_wallpaper_5, "toy-village.jpg")
KORVEL_PHOTO(korvel_wallpaper_6, "winter-meadow.jpg")
