/* The floor of an import: make the folders and write the shortcut files that floor.list
   (from bench/make-bookmarks) describes, with their dates, one thread, nothing else. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

/* Loads the whole list into memory, then goes through it once, making each folder or file as its
   record comes, and stops with 1 at the first that fails. */
int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    FILE *list = fopen(argv[1], "rb");
    if (!list)
        return 1;
    fseek(list, 0, SEEK_END);
    long size = ftell(list);
    fseek(list, 0, SEEK_SET);
    char *data = malloc((size_t)size + 1);
    if (!data || fread(data, 1, (size_t)size, list) != (size_t)size)
        return 1;
    fclose(list);
    /* The target must not exist yet. The list's paths are then relative to it. */
    if (mkdir(argv[2], 0777) != 0 || chdir(argv[2]) != 0)
        return 1;
    long files = 0;
    char *p = data, *end = data + size;
    while (p < end) {
        char *nl = memchr(p, '\n', (size_t)(end - p));
        *nl = 0;
        if (p[0] == 'D') {
            if (mkdir(p + 2, 0777) != 0)
                return 1;
            p = nl + 1;
            continue;
        }
        /* After a letter and a blank come date, length and path, then the content from the next
           line on. */
        long added = strtol(p + 2, &p, 10);
        long length = strtol(p, &p, 10);
        const char *path = p + 1;
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 || write(fd, nl + 1, (size_t)length) != length)
            return 1;
        /* Set after the write, which would itself change the file's time. */
        struct timespec times[2] = {{added, 0}, {added, 0}};
        futimens(fd, times);
        close(fd);
        files++;
        /* Content is skipped by its length, so it may hold line breaks. */
        p = nl + 1 + length;
    }
    printf("%ld files\n", files);
    return 0;
}
