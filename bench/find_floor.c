// The floor find is measured against: a minimal ncursesw program that shows a page of hexadecimal
// bytes of a file, takes a string after F4 (F1 searches), searches the file mapped into memory with
// memmem from the page on, and shows the page at the match with its position, or a message that
// the string is not there; F5 searches on after the last match, any other key closes the message,
// q ends.
#define _GNU_SOURCE
#include <curses.h>
#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { rowsShown = 20, bytesPerRow = 16, maxTyped = 16 };

static const unsigned char* bytes;
static long size;

static void showPage(long start) {
    for (int row = 0; row < rowsShown; ++row) {
        move(row + 2, 0);
        printw("%08lx ", start + row * bytesPerRow);
        for (int i = 0; i < bytesPerRow; ++i) {
            const long at = start + row * bytesPerRow + i;
            if (at < size)
                printw(" %02x", bytes[at]);
            else
                printw("   ");
        }
    }
}

static void showBox(int row, const char* text) {
    const int width = (int)strlen(text) + 2;
    const int left = (80 - width) / 2;
    mvhline(row - 1, left, '-', width);
    mvprintw(row, left, "|%s|", text);
    mvhline(row + 1, left, '-', width);
}

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    const int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) return 2;
    size = st.st_size;
    bytes = mmap(NULL, (size_t)size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return 2;
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    start_color();
    init_pair(1, COLOR_YELLOW, COLOR_BLUE);
    attron(COLOR_PAIR(1));
    mvprintw(0, 0, "%-80s", " find floor - q quits");
    attroff(COLOR_PAIR(1));
    long start = 0, match = -1;
    char typed[maxTyped + 1] = "";
    size_t count = 0;
    int typing = 0;
    showPage(start);
    refresh();
    for (;;) {
        const int key = getch();
        long from = -1;
        if (typing) {
            if (key == KEY_F(1) && count > 0) {
                typing = 0;
                from = start;
            } else if (key >= 0 && key < 256 && count < maxTyped) {
                typed[count++] = (char)key;
                typed[count] = '\0';
                mvprintw(11, 32, "%s", typed);
            }
        } else if (key == 'q') {
            break;
        } else if (key == KEY_F(4)) {
            typing = 1;
            count = 0;
            typed[0] = '\0';
            showBox(11, "  ENTER STRING TO FIND & PRESS F1  [                ]  ");
        } else if (key == KEY_F(5) && count > 0) {
            from = match >= 0 ? match + 1 : start;
        } else {
            showPage(start);
        }
        if (from >= 0) {
            const unsigned char* found =
                from < size ? memmem(bytes + from, (size_t)(size - from), typed, count) : NULL;
            if (found == NULL) {
                showPage(start);
                showBox(11, " STRING NOT FOUND - PRESS ANY KEY TO CONTINUE ");
            } else {
                match = found - bytes;
                start = match - match % bytesPerRow;
                showPage(start);
                char text[64];
                snprintf(text, sizeof text, " STRING FOUND AT - %9ld ", match);
                showBox(13, text);
            }
        }
        refresh();
    }
    endwin();
    return 0;
}
