// Harness for tests of the built dovik binary on a private X server: Xvfb, counter files, processes, windows, pixels.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// ---- Scratch directory -----------------------------------------------------

// Makes a fresh directory for one test's files; empty string on failure.
std::string make_work_dir();

// Removes the directory and everything in it.
void remove_work_dir(const std::string &dir);

// ---- Waiting ---------------------------------------------------------------

// A deadline for a polling loop:
//   Wait wait = begin_wait(5000);
//   while (!condition()) if (!keep_waiting(&wait)) break;
struct Wait {
	timespec deadline;
	int timeout_ms;
};

// Starts a wait that lasts timeout_ms milliseconds.
Wait begin_wait(int timeout_ms);

// Sleeps one short poll interval; false once the deadline has passed.
bool keep_waiting(Wait *wait);

// ---- Processes -------------------------------------------------------------

// A child process with its standard output and error captured to files.
struct Process {
	pid_t pid = -1;
	std::string name;         // for messages
	std::string stdout_path;
	std::string stderr_path;
	bool ended = false;       // reaped; wait_status holds how it ended
	int wait_status = 0;
};

// Starts argv[0] (looked up on PATH) with DISPLAY set to display_name, or
// unset when display_name is empty; output goes to files in work_dir named
// after name. False with a message in *error when it can't be started.
bool start_process(Process *process, const std::string &name, const std::vector<std::string> &argv,
                   const std::string &display_name, const std::string &work_dir, std::string *error);

// start_process with extra variables, "NAME=value" each, in the child's environment.
bool start_process_with_environment(Process *process, const std::string &name, const std::vector<std::string> &argv,
                                    const std::vector<std::string> &environment, const std::string &display_name,
                                    const std::string &work_dir, std::string *error);

// Reaps the process if it has ended; true while it is still running.
bool process_running(Process *process);

// Waits up to timeout_ms for the process to end; true when it has.
bool wait_for_exit(Process *process, int timeout_ms);

// Ends a running process with SIGTERM (SIGKILL after a second) and reaps it.
void stop_process(Process *process);

// True when the process ended through exit with this status.
bool exited_with(const Process &process, int status);

// How the process ended, for messages: "running", "exit status 1", "killed by signal 9".
std::string describe_end(const Process &process);

// Everything the process wrote so far on standard output.
std::string process_stdout(const Process &process);

// Everything the process wrote so far on standard error.
std::string process_stderr(const Process &process);

// Both outputs and the way it ended, labelled, for failure messages.
std::string process_report(const Process &process);

// A child of a process as /proc shows it; state 'Z' is a zombie.
struct ChildProcess {
	pid_t pid;
	char state;
	std::string command;  // the kernel's short name
};

// The processes whose parent is pid, zombies included.
std::vector<ChildProcess> children_of(pid_t pid);

// "123 sh (Z), 124 sleep (S)", for messages.
std::string describe_children(const std::vector<ChildProcess> &children);

// Number of open file descriptors of pid (entries of /proc/PID/fd); -1 when unreadable.
int open_descriptor_count(pid_t pid);

// Resident set size of pid in KiB (VmRSS of /proc/PID/status); -1 when unreadable.
long resident_kib(pid_t pid);

// ---- Private X server ------------------------------------------------------

// One Xvfb on a display number it chose itself, and the test's connection to it.
struct XServer {
	Process process;
	std::string name;            // ":N"
	Display *display = nullptr;  // the test's own connection
	bool killed = false;         // ended on purpose by kill_xserver
};

// Starts Xvfb -displayfd ... -screen 0 1280x1024x24 -nolisten tcp and connects to it.
bool start_xserver(XServer *server, const std::string &work_dir, std::string *error);

// Closes the connection, stops the server with SIGTERM and checks that it
// shut down cleanly (exit status 0); false with the reason and its log otherwise.
bool stop_xserver(XServer *server, std::string *error);

// Ends the server with signal_number, as a crash (SIGKILL) or a shutdown
// (SIGTERM) would, and waits up to timeout_ms for it to end. The test's own
// connection is closed first: Xlib would end the test runner on a dead one.
// stop_xserver then has nothing left to do.
bool kill_xserver(XServer *server, int signal_number, int timeout_ms, std::string *error);

// ---- Counter files ---------------------------------------------------------

// The ten fields of a cpu line of /proc/stat, in the file's order.
struct CpuTimes {
	uint64_t user, nice, system, idle, iowait, irq, softirq, steal, guest, guest_nice;
};

// One line "LABEL user nice ... guest_nice\n" of a statistics file.
std::string stat_line(const std::string &label, const CpuTimes &times);

// Replaces path with content at once: writes a file beside it and renames
// it over path, so a reader sees the old file or the new one, never half.
bool replace_file(const std::string &path, const std::string &content, std::string *error);

// Number of lines in a file; 0 when it does not exist.
int count_lines(const std::string &path);

// ---- The applet ------------------------------------------------------------

// Path of the dovik binary under test.
std::string dovik_binary();

// Starts dovik with args on display_name (empty: no DISPLAY variable).
bool start_applet(Process *applet, const std::vector<std::string> &args, const std::string &display_name,
                  const std::string &work_dir, std::string *error);

// start_applet with extra variables, "NAME=value" each, in its environment.
bool start_applet_with_environment(Process *applet, const std::vector<std::string> &args,
                                   const std::vector<std::string> &environment, const std::string &display_name,
                                   const std::string &work_dir, std::string *error);

// ---- Windows and properties ------------------------------------------------

// The top-level window whose WM_CLASS is name/class, or 0.
Window find_window_by_class(Display *display, const char *res_name, const char *res_class);

// Waits for the applet's main window (WM_CLASS "dovik"/"DOVIK"); fails early
// when the applet ends. False with a message in *error on timeout or end.
bool wait_for_main_window(Display *display, Process *applet, int timeout_ms, Window *window,
                          std::string *error);

// The icon window named in the WM_HINTS of window, or 0.
Window icon_window_of(Display *display, Window window);

// A window property as it is stored on the server.
struct Property {
	bool exists = false;
	Atom type = None;
	int format = 0;                    // 8, 16 or 32
	std::vector<unsigned long> items;  // one per item (format 32 and 16)
	std::string bytes;                 // format 8 data
};

// Reads the whole property name of window; exists is false without it.
Property read_property(Display *display, Window window, const char *name);

// The atom's name, or "" for None.
std::string atom_name(Display *display, Atom atom);

// The atom for name (created if needed).
Atom atom(Display *display, const char *name);

// Position, size and map state of a window, as the server has them.
struct WindowPlace {
	int x, y;
	unsigned int width, height;
	int map_state;  // IsUnmapped, IsUnviewable, IsViewable
	Window parent;
};

// Where window is; false when it does not exist.
bool window_place(Display *display, Window window, WindowPlace *place);

// Asks the server to tell the test's connection when window is unmapped or
// destroyed. The window must exist (a request on one that is gone is an X error).
void watch_window_end(Display *display, Window window);

// True once the server has told the test's connection that window (watched
// with watch_window_end) was unmapped or destroyed. Replies and events come in
// the order the server sent them: after a round trip, such as an image read,
// a window that went before the server answered has its notice in already.
bool window_ended(Display *display, Window window);

// ---- Pixels ----------------------------------------------------------------

// The content of a window as 0xRRGGBB values, row by row.
struct Pixels {
	int width = 0;
	int height = 0;
	std::vector<uint32_t> rgb;
};

// Reads the whole (mapped) window with XGetImage; a TrueColor screen is required.
bool read_pixels(Display *display, Window window, Pixels *pixels, std::string *error);

// What the screen shows in a rectangle: the root window with whatever is
// mapped over it. For a window whose owner may end at any moment, since a
// request on a window that is gone is an X error, and Xlib's default handler
// ends the test runner; a window that goes shows as the root behind it.
bool read_screen_area(Display *display, int x, int y, int width, int height, Pixels *pixels, std::string *error);

// The colour at x, y.
uint32_t pixel_at(const Pixels &pixels, int x, int y);

// Colour as "#rrggbb".
std::string colour_text(uint32_t rgb);

// Column x from row first to row last as runs of one colour:
// "1-29 #303030, 30-37 #20b2aa", so two columns compare as text.
std::string column_runs(const Pixels &pixels, int x, int first_row, int last_row);

// ---- Input -----------------------------------------------------------------

// Sends a 32-bit client message of type message_type with data.l[0] = first
// to window (event mask 0: it goes to the window's owner), and syncs.
void send_client_message(Display *display, Window window, Atom message_type, long first);

// Presses and releases button with the pointer at x, y of the screen, as a
// user would (XTest), or, built without XTest, sends the press to the window
// under that point. Syncs.
void click_at(Display *display, int x, int y, unsigned int button);

// Sends a synthetic ButtonPress to window (selected ButtonPress clients get it) and syncs.
void send_button_press(Display *display, Window window, unsigned int button);

// ---- Sessions --------------------------------------------------------------

// What one test owns: a scratch directory, a private X server and the applet.
struct Session {
	std::string work_dir;
	XServer server;
	Process applet;
};

// Makes the scratch directory and starts the X server.
bool begin_session(Session *session, std::string *error);

// Stops the applet if it still runs and the X server; with echo_output, prints
// the applet's output and keeps the scratch directory for a look. False when
// the server did not shut down cleanly, with the reason in *error.
bool end_session(Session *session, bool echo_output, std::string *error);

// Starts dovik on the session's server and waits for its main window.
bool launch_applet(Session *session, const std::vector<std::string> &args, Window *main_window,
                   std::string *error);

// Waits until rows first_row..last_row of column x of window read as
// expected_runs (see column_runs); the last pixels seen are left in *seen.
// Fails early when the applet ends.
bool wait_for_column(Session *session, Window window, int x, int first_row, int last_row,
                     const std::string &expected_runs, int timeout_ms, Pixels *seen, std::string *error);

// Waits until one of the columns first_x..last_x of window reads as
// expected_runs; its x goes to *found. For a column that scrolls on with every
// update: a reader that is slow for a moment still finds it further left.
bool wait_for_column_among(Session *session, Window window, int first_x, int last_x, int first_row, int last_row,
                           const std::string &expected_runs, int timeout_ms, int *found, std::string *error);
