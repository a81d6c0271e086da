/* One start of the program, timed from just before exec to the first map of its main
 * window on the X display (the first time the screen shows it, inside a window manager's
 * frame if one runs), and to its first frame: the moment the window's own background colour
 * shows on the screen, looked at from outside the program. The window must then stay:
 * watched for a while longer (the web view arrives after the first frame), a main window
 * that is taken down or hidden for a moment, or another one mapped in its place, fails the
 * start, since a click in between is lost and the figure would be that of a window the user
 * cannot keep.
 *
 * bench_startup PROGRAM [ARGS...]   prints "first_map_ms N" and "first_frame_ms N", then ends
 *                                   the program; exits 1, saying when, if the window did not
 *                                   stay. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The main window's back colour, and how far from its bottom-left corner the background
 * shows with no control over it. */
static const unsigned long kBackColour = 0xFFC080;
static const int kInsetX = 3, kInsetY = 5;
/* How long after its first frame the window is watched. */
static const double kStayMs = 3000;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

static int ignore_errors(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    return 0; /* windows come and go while they are looked at */
}

static long window_pid(Display *d, Window w, Atom pid_atom)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    long pid = -1;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = (long)*(unsigned long *)(void *)data;
    if (data)
        XFree(data);
    return pid;
}

/* The mapped top-level window of a process of the group pid at or below w (a window manager
 * puts it in a frame). */
static Window find_client(Display *d, Window w, Atom pid_atom, pid_t pid, int depth)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
        return 0;
    const long owner = window_pid(d, w, pid_atom);
    if (owner > 0 && getpgid((pid_t)owner) == pid && a.width > 100 && a.height > 100)
        return w;
    if (depth == 0)
        return 0;
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = find_client(d, children[i], pid_atom, pid, depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

static int painted(Display *d, Window client, Window root)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, client, &a) || a.map_state != IsViewable)
        return 0;
    int x, y;
    Window child;
    if (!XTranslateCoordinates(d, client, root, kInsetX, a.height - kInsetY, &x, &y, &child))
        return 0;
    XImage *image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel == kBackColour;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_startup PROGRAM [ARGS...]\n");
        return 2;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "bench_startup: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    const Window root = DefaultRootWindow(d);
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    const double start = now_ms();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        setpgid(0, 0); /* the program and its helpers end together */
        execv(argv[1], argv + 1);
        perror("exec");
        _exit(127);
    }
    setpgid(pid, pid);

    Window client = 0;
    int mapped = 0;
    double map = -1;
    double frame = -1;
    double lastLook = 0;
    const char *failure = NULL;
    double failedAt = 0;
    while (now_ms() - start < 20000 && !failure) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            failure = frame < 0 ? "the program ended before its window showed"
                                : "the program ended while its window was watched";
            break;
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify)
                mapped = 1;
            /* Told by the window itself: not even a brief unmap is missed. */
            if (client && (e.type == UnmapNotify || e.type == DestroyNotify) &&
                e.xany.window == client && !failure) {
                failure = "the main window was taken down";
                failedAt = now_ms() - start;
            }
        }
        if (failure)
            break;
        if (mapped && !client) {
            client = find_client(d, root, pid_atom, pid, 3);
            if (client) {
                map = now_ms() - start;
                XSelectInput(d, client, StructureNotifyMask);
                XSync(d, False);
            }
        }
        if (client && now_ms() - lastLook > 2) {
            /* Hidden with its frame, which the window itself is not told of. */
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, client, &a) || a.map_state != IsViewable) {
                failure = "the main window was hidden";
                failedAt = now_ms() - start;
                break;
            }
        }
        if (frame < 0) {
            if (client && painted(d, client, root))
                frame = now_ms() - start;
        } else if (now_ms() - start > frame + kStayMs) {
            break;
        } else if (now_ms() - lastLook > 2) {
            /* Another main window of the program mapped beside or instead of the first. */
            lastLook = now_ms();
            const Window shown = find_client(d, root, pid_atom, pid, 3);
            if (shown && shown != client) {
                failure = "another main window was mapped";
                failedAt = lastLook - start;
            }
        }
        usleep(200);
    }
    kill(-pid, SIGTERM);
    waitpid(pid, NULL, 0);
    if (failure) {
        if (frame >= 0)
            fprintf(stderr, "bench_startup: %s at %.1f ms, after a first frame at %.1f ms\n",
                    failure, failedAt, frame);
        else
            fprintf(stderr, "bench_startup: %s\n", failure);
        return 1;
    }
    if (frame < 0) {
        fprintf(stderr, "bench_startup: no frame within 20 s\n");
        return 1;
    }
    printf("first_map_ms %.1f\nfirst_frame_ms %.1f\n", map, frame);
    return 0;
}
