/* The floor under a first load of a catalogue: read the file into one buffer
 * with one read() and count its lines with memchr, nothing else. With
 * --huge-pages the buffer is whole huge pages (2 MiB), as the catalogue's own
 * read uses for a large file, so that the cost of fresh memory shows on its own. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const size_t huge_page = (size_t)2 << 20;
    const int huge = argc == 3 && strcmp(argv[1], "--huge-pages") == 0;
    if (argc != 2 && !huge) {
        fprintf(stderr, "usage: %s [--huge-pages] FILE\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[argc - 1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        perror(argv[argc - 1]);
        return 1;
    }
    const size_t size = (size_t)info.st_size;
    const size_t room = huge ? (size + huge_page - 1) / huge_page * huge_page : size;
    /* At least one byte, so that an empty file has a buffer too. */
    char *text = huge && room != 0 ? aligned_alloc(huge_page, room) : malloc(room != 0 ? room : 1);
    if (!text)
        return 1;
    if (huge)
        madvise(text, room, MADV_HUGEPAGE);
    size_t got = 0;
    for (ssize_t n; got < size && (n = read(fd, text + got, size - got)) > 0;)
        got += (size_t)n;
    long lines = 0;
    for (const char *p = text, *end = text + got; (p = memchr(p, '\n', (size_t)(end - p))) != NULL; ++p)
        ++lines;
    printf("%ld\n", lines);
    return 0;
}
