// SPDX-License-Identifier: BSD-2-Clause
/* How soon dovik acts: a click to the start of its command, and the moments its tile changes.
 *
 *   reaction clicks N FILE   N clicks by XTest, 50 to 250 ms apart, on a dovik started with
 *                            -exe 'date +%s%N >> FILE'; prints each click's time to the stamp
 *                            its command wrote, then the same command started directly
 *                            (fork and exec of the shell), which is the part that is not dovik's
 *   reaction moments S       watches the tile's pixels for S seconds, every millisecond, and
 *                            prints each change's distance after the second boundary
 *
 * Both take the first viewable window named "dovik" on $DISPLAY. Times are CLOCK_REALTIME. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void)
{
	struct timespec t;
	clock_gettime(CLOCK_REALTIME, &t);
	return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void pause_ms(double ms)
{
	struct timespec t = {(time_t)(ms / 1000), (long)((ms - (long)(ms / 1000) * 1000) * 1e6)};
	nanosleep(&t, NULL);
}

static Window find_dovik(Display *display, Window under)
{
	Window root, parent, *children = NULL, found = 0;
	unsigned int count = 0;
	char *name = NULL;
	XWindowAttributes attributes;
	if (XFetchName(display, under, &name) && name != NULL) {
		int match = strcmp(name, "dovik") == 0;
		XFree(name);
		if (match && XGetWindowAttributes(display, under, &attributes) && attributes.map_state == IsViewable)
			return under;
	}
	if (!XQueryTree(display, under, &root, &parent, &children, &count))
		return 0;
	for (unsigned int i = 0; i < count && found == 0; ++i)
		found = find_dovik(display, children[i]);
	if (children != NULL)
		XFree(children);
	return found;
}

static int lines_of(const char *path, long long *last)
{
	FILE *file = fopen(path, "r");
	int lines = 0;
	long long value;
	if (file == NULL)
		return 0;
	while (fscanf(file, "%lld", &value) == 1) {
		++lines;
		*last = value;
	}
	fclose(file);
	return lines;
}

/* Waits up to 3 s for the file to hold more than lines stamps; returns the last, or -1. */
static long long next_stamp(const char *path, int lines)
{
	long long last = -1, deadline = now_ns() + 3000000000LL;
	while (now_ns() < deadline) {
		if (lines_of(path, &last) > lines)
			return last;
		pause_ms(0.2);
	}
	return -1;
}

static int compare(const void *a, const void *b)
{
	double x = *(const double *)a, y = *(const double *)b;
	return x < y ? -1 : x > y;
}

static void summary(const char *what, double *values, int n)
{
	if (n == 0) {
		printf("%s: none\n", what);
		return;
	}
	qsort(values, n, sizeof *values, compare);
	printf("%s: n %d, median %.2f ms, p90 %.2f ms, min %.2f ms, max %.2f ms\n", what, n, values[n / 2],
	       values[(n * 9) / 10 < n ? (n * 9) / 10 : n - 1], values[0], values[n - 1]);
}

static int clicks(Display *display, Window window, int n, const char *path)
{
	int x = 0, y = 0;
	Window child;
	XTranslateCoordinates(display, window, DefaultRootWindow(display), 27, 27, &x, &y, &child);
	XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
	XSync(display, False);
	double *through_dovik = calloc(n, sizeof(double)), *direct = calloc(n, sizeof(double));
	long long last = 0;
	int lines = lines_of(path, &last), done = 0;
	for (int i = 0; i < n; ++i) {
		pause_ms(50 + rand() % 200);
		long long clicked = now_ns();
		XTestFakeButtonEvent(display, 1, True, CurrentTime);
		XTestFakeButtonEvent(display, 1, False, CurrentTime);
		XFlush(display);
		long long stamp = next_stamp(path, lines);
		if (stamp < 0) {
			fprintf(stderr, "click %d: no stamp within 3 s\n", i);
			return 1;
		}
		lines = lines_of(path, &last);
		through_dovik[done++] = (stamp - clicked) / 1e6;
	}
	char command[512];
	snprintf(command, sizeof command, "date +%%s%%N >> %s", path);
	for (int i = 0; i < n; ++i) {
		long long started = now_ns();
		pid_t pid = fork();
		if (pid == 0) {
			execl("/bin/sh", "sh", "-c", command, (char *)NULL);
			_exit(127);
		}
		waitpid(pid, NULL, 0);
		lines_of(path, &last);
		direct[i] = (last - started) / 1e6;
		pause_ms(20);
	}
	summary("click to the command's stamp", through_dovik, done);
	summary("the same command started directly", direct, n);
	return 0;
}

static int moments(Display *display, Window window, int seconds)
{
	XImage *before = XGetImage(display, window, 0, 0, 54, 54, AllPlanes, ZPixmap);
	int capacity = seconds * 4 + 16, n = 0;
	double *offsets = calloc(capacity, sizeof(double));
	long long end = now_ns() + seconds * 1000000000LL;
	while (now_ns() < end && n < capacity) {
		pause_ms(1);
		XImage *image = XGetImage(display, window, 0, 0, 54, 54, AllPlanes, ZPixmap);
		long long seen = now_ns();
		if (image == NULL || before == NULL)
			return 1;
		if (memcmp(image->data, before->data, (size_t)image->bytes_per_line * image->height) != 0) {
			offsets[n++] = (seen % 1000000000LL) / 1e6;
			XDestroyImage(before);
			before = image;
		} else {
			XDestroyImage(image);
		}
	}
	printf("tile changes in %d s: %d; ms after the second boundary:", seconds, n);
	for (int i = 0; i < n; ++i)
		printf(" %.1f", offsets[i]);
	printf("\n");
	summary("tile change after the second boundary", offsets, n);
	return 0;
}

int main(int argc, char **argv)
{
	if (argc < 3)
		return 2;
	Display *display = XOpenDisplay(NULL);
	if (display == NULL)
		return 1;
	Window window = 0;
	for (int tries = 0; tries < 100 && window == 0; ++tries) {
		window = find_dovik(display, DefaultRootWindow(display));
		if (window == 0)
			pause_ms(100);
	}
	if (window == 0) {
		fprintf(stderr, "no dovik window\n");
		return 1;
	}
	srand(1);
	if (strcmp(argv[1], "clicks") == 0 && argc > 3)
		return clicks(display, window, atoi(argv[2]), argv[3]);
	if (strcmp(argv[1], "moments") == 0)
		return moments(display, window, atoi(argv[2]));
	return 2;
}
