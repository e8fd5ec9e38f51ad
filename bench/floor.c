// The floor the program's start-up, memory and terminal output are measured against: a minimal
// ncursesw program that shows a page of hexadecimal bytes of a file, scrolls it by a row with the
// Down key and by a page with PgDn (Up and PgUp back), and ends on q.
#include <curses.h>
#include <locale.h>
#include <stdio.h>

enum { rowsShown = 20, bytesPerRow = 16 };

static FILE* file;

static void showPage(long start) {
    unsigned char bytes[rowsShown * bytesPerRow];
    fseek(file, start, SEEK_SET);
    const size_t got = fread(bytes, 1, sizeof bytes, file);
    for (int row = 0; row < rowsShown; ++row) {
        move(row + 2, 0);
        printw("%08lx ", start + row * bytesPerRow);
        for (int i = 0; i < bytesPerRow; ++i) {
            const size_t at = (size_t)(row * bytesPerRow + i);
            if (at < got)
                printw(" %02x", bytes[at]);
            else
                printw("   ");
        }
    }
    refresh();
}

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    file = argc > 1 ? fopen(argv[1], "rb") : NULL;
    if (file == NULL) return 2;
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    idlok(stdscr, TRUE);
    start_color();
    init_pair(1, COLOR_YELLOW, COLOR_BLUE);
    attron(COLOR_PAIR(1));
    mvprintw(0, 0, "%-80s", " hex page - q quits");
    attroff(COLOR_PAIR(1));
    long start = 0;
    showPage(start);
    for (;;) {
        const int key = getch();
        if (key == 'q') break;
        if (key == KEY_DOWN) start += bytesPerRow;
        if (key == KEY_UP && start >= bytesPerRow) start -= bytesPerRow;
        if (key == KEY_NPAGE) start += rowsShown * bytesPerRow;
        if (key == KEY_PPAGE)
            start = start >= rowsShown * bytesPerRow ? start - rowsShown * bytesPerRow : 0;
        showPage(start);
    }
    endwin();
    fclose(file);
    return 0;
}
