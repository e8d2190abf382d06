// SPDX-License-Identifier: BSD-2-Clause
// A pointer for a headless sway, whose seat has none: the bar tests click
// their icon through it.
//
// With no argument it adds a virtual pointer to the seat, prints "ready"
// once sway has it and stays until it is ended: a bar only listens to a
// pointer that the seat had when it looked, so this one is there before the
// bar starts. With "X Y WIDTH HEIGHT" it adds one more, moves the seat's
// cursor to X, Y of a screen of that size, presses and releases the left
// button, waits until sway has read it all and exits.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "virtual-pointer-client.h"

// The kernel's code of the left button, which the protocol passes through.
enum { LEFT_BUTTON = 0x110 };

struct Globals {
	struct zwlr_virtual_pointer_manager_v1 *manager;
};

static void note_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                        uint32_t version)
{
	struct Globals *globals = data;
	(void)version;
	if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
		globals->manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void note_global_gone(void *data, struct wl_registry *registry, uint32_t name)
{
	(void)data;
	(void)registry;
	(void)name;
}

static const struct wl_registry_listener REGISTRY_LISTENER = {note_global, note_global_gone};

static void click_at(struct zwlr_virtual_pointer_v1 *pointer, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
	zwlr_virtual_pointer_v1_motion_absolute(pointer, 1, x, y, width, height);
	zwlr_virtual_pointer_v1_frame(pointer);
	zwlr_virtual_pointer_v1_button(pointer, 2, LEFT_BUTTON, WL_POINTER_BUTTON_STATE_PRESSED);
	zwlr_virtual_pointer_v1_frame(pointer);
	zwlr_virtual_pointer_v1_button(pointer, 3, LEFT_BUTTON, WL_POINTER_BUTTON_STATE_RELEASED);
	zwlr_virtual_pointer_v1_frame(pointer);
}

int main(int argc, char **argv)
{
	if (argc != 1 && argc != 5) {
		fprintf(stderr, "usage: %s [X Y WIDTH HEIGHT]\n", argv[0]);
		return 2;
	}
	struct wl_display *display = wl_display_connect(NULL);
	if (display == NULL) {
		fprintf(stderr, "virtual_pointer: can't connect to the compositor\n");
		return 1;
	}
	struct Globals globals = {NULL};
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &REGISTRY_LISTENER, &globals);
	wl_display_roundtrip(display);
	if (globals.manager == NULL) {
		fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointers\n");
		return 1;
	}
	// No seat given: the compositor's default seat, the only one sway has.
	struct zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, NULL);
	if (argc == 5)
		click_at(pointer, (uint32_t)strtoul(argv[1], NULL, 10), (uint32_t)strtoul(argv[2], NULL, 10),
		         (uint32_t)strtoul(argv[3], NULL, 10), (uint32_t)strtoul(argv[4], NULL, 10));
	// Requests are read in order, so once the reply comes back sway has them all.
	if (wl_display_roundtrip(display) < 0) {
		fprintf(stderr, "virtual_pointer: the compositor closed the connection\n");
		return 1;
	}
	if (argc == 5) {
		wl_display_disconnect(display);
		return 0;
	}
	printf("ready\n");
	fflush(stdout);
	while (wl_display_dispatch(display) >= 0)
		continue;
	return 0;
}
