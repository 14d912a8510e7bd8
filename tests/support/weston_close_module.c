/* A weston module for the tests that run the program on a headless weston,
 * where no input device can reach a window: each time a byte arrives in the
 * FIFO named by ZELVORA_CLOSE_WINDOWS_FIFO, it asks every desktop window to
 * close, through the same xdg_toplevel "close" event that a compositor's
 * close binding or its own close button sends. Loaded with
 * weston --modules=PATH (scripts/wayland.sh). A FIFO, not a signal: weston
 * takes some signals for itself, and which differs between its versions. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <libweston/libweston.h>
#if __has_include(<libweston/desktop.h>)
#include <libweston/desktop.h> /* weston 11 and later */
#else
#include <libweston-desktop/libweston-desktop.h>
#endif

static void close_every_window(struct weston_compositor *compositor) {
  struct weston_layer *layer;
  struct weston_view *view;
  wl_list_for_each(layer, &compositor->layer_list, link) {
    wl_list_for_each(view, &layer->view_list.link, layer_link.link) {
      struct weston_desktop_surface *window =
          weston_surface_get_desktop_surface(view->surface);
      if (window != NULL) weston_desktop_surface_close(window);
    }
  }
}

static int on_request(int fd, uint32_t mask, void *data) {
  char bytes[64];
  (void)mask;
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
  close_every_window(data);
  return 0;
}

/* weston's entry point for a module named in --modules. The FIFO is opened
 * for reading and writing, so that it never reads as closed while no test
 * holds it open. */
WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc,
                              char *argv[]) {
  const char *path = getenv("ZELVORA_CLOSE_WINDOWS_FIFO");
  struct wl_event_loop *loop =
      wl_display_get_event_loop(compositor->wl_display);
  int fd;
  (void)argc;
  (void)argv;
  if (path == NULL) {
    weston_log("zelvora close module: ZELVORA_CLOSE_WINDOWS_FIFO is not set\n");
    return -1;
  }
  fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    weston_log("zelvora close module: cannot open %s\n", path);
    return -1;
  }
  if (wl_event_loop_add_fd(loop, fd, WL_EVENT_READABLE, on_request,
                           compositor) == NULL) {
    close(fd);
    return -1;
  }
  return 0;
}
