/* The floor: walk the tree and read every .url file once, one thread, nothing else. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Goes down the tree depth first and reads each .url file to its end into a buffer nobody looks
   at, adding to these two totals, which main prints. */
static long files, bytes;

static void walk(const char *dir)
{
    DIR *d = opendir(dir);
    if (!d)
        return;
    struct dirent *e;
    char path[4096], buf[65536];
    while ((e = readdir(d))) {
        /* Passes over "." and "..", which would send walk round in circles, and hidden entries
           with them. */
        if (e->d_name[0] == '.')
            continue;
        snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
        size_t n = strlen(e->d_name);
        if (e->d_type == DT_DIR) {
            walk(path);
        } else if (n > 4 && strcasecmp(e->d_name + n - 4, ".url") == 0) {
            int fd = open(path, O_RDONLY);
            ssize_t r;
            while (fd >= 0 && (r = read(fd, buf, sizeof buf)) > 0)
                bytes += r;
            if (fd >= 0)
                close(fd), files++;
        }
    }
    closedir(d);
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    walk(argv[1]);
    printf("%ld files, %ld bytes\n", files, bytes);
    return 0;
}
