/* A weston module for the tests that run the program on a headless weston,
 * where no input device can reach a window. Each byte that arrives in the
 * FIFO named by ZELVORA_CLOSE_WINDOWS_FIFO is one request to it, for every
 * desktop window:
 *   'd'  disconnect its client, as a compositor does with a client it gives
 *        up on: the window goes without a close (one client a byte: the
 *        other windows may go with it);
 *   'r'  report what the compositor knows of it, a line each, into the file
 *        ZELVORA_WINDOWS_REPORT (written whole, then renamed into place):
 *        "title<TAB>min WxH<TAB>max WxH<TAB>maximized 0|1<TAB>geometry WxH".
 *        The smallest and largest sizes are the last ones its client asked
 *        for (xdg_toplevel set_min_size and set_max_size; 0 for no limit),
 *        which this weston's desktop library does not tell;
 *   any other byte asks it to close, through the same xdg_toplevel "close"
 *        event that a compositor's close binding or its own close button
 *        sends.
 * Loaded with weston --modules=PATH (scripts/wayland.sh). A FIFO, not a
 * signal: weston takes some signals for itself, and which differs between
 * its versions. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <libweston/libweston.h>
#if __has_include(<libweston/desktop.h>)
#include <libweston/desktop.h> /* weston 11 and later */
#else
#include <libweston-desktop/libweston-desktop.h>
#endif

/* The size limits a client last asked for, for its toplevel (the tests'
 * clients have one each). */
struct size_limits {
  struct wl_client *client;
  struct weston_size min, max;
};
static struct size_limits limits[16];

static struct size_limits *limits_of(struct wl_client *client) {
  size_t i;
  for (i = 0; i < sizeof limits / sizeof limits[0]; ++i) {
    if (limits[i].client == client) return &limits[i];
  }
  for (i = 0; i < sizeof limits / sizeof limits[0]; ++i) {
    if (limits[i].client == NULL) {
      limits[i].client = client;
      return &limits[i];
    }
  }
  return NULL;
}

/* Notes each client's set_min_size and set_max_size as they arrive. */
static void on_protocol(void *data, enum wl_protocol_logger_type type,
                        const struct wl_protocol_logger_message *message) {
  const char *name = message->message->name;
  struct size_limits *entry;
  struct weston_size *size;
  (void)data;
  if (type != WL_PROTOCOL_LOGGER_REQUEST ||
      strcmp(wl_resource_get_class(message->resource), "xdg_toplevel") != 0) {
    return;
  }
  if (strcmp(name, "set_min_size") != 0 && strcmp(name, "set_max_size") != 0) {
    return;
  }
  entry = limits_of(wl_resource_get_client(message->resource));
  if (entry == NULL || message->arguments_count != 2) return;
  size = strcmp(name, "set_min_size") == 0 ? &entry->min : &entry->max;
  size->width = message->arguments[0].i;
  size->height = message->arguments[1].i;
}

/* The desktop windows that have a view, at most `capacity` of them. */
static int desktop_windows(struct weston_compositor *compositor,
                           struct weston_desktop_surface **windows,
                           int capacity) {
  struct weston_layer *layer;
  struct weston_view *view;
  int count = 0;
  wl_list_for_each(layer, &compositor->layer_list, link) {
    wl_list_for_each(view, &layer->view_list.link, layer_link.link) {
      struct weston_desktop_surface *window =
          weston_surface_get_desktop_surface(view->surface);
      int i;
      if (window == NULL || count == capacity) continue;
      for (i = 0; i < count && windows[i] != window; ++i) {
      }
      if (i == count) windows[count++] = window;
    }
  }
  return count;
}

static struct wl_client *client_of(struct weston_desktop_surface *window) {
  return weston_desktop_client_get_client(
      weston_desktop_surface_get_client(window));
}

static void report(FILE *out, struct weston_desktop_surface *window) {
  const char *title = weston_desktop_surface_get_title(window);
  const struct size_limits *entry = limits_of(client_of(window));
  const struct weston_size none = {0, 0};
  const struct weston_size min = entry != NULL ? entry->min : none;
  const struct weston_size max = entry != NULL ? entry->max : none;
  struct weston_geometry geometry =
      weston_desktop_surface_get_geometry(window);
  fprintf(out, "%s\tmin %dx%d\tmax %dx%d\tmaximized %d\tgeometry %dx%d\n",
          title != NULL ? title : "", min.width, min.height, max.width,
          max.height, weston_desktop_surface_get_maximized(window) ? 1 : 0,
          geometry.width, geometry.height);
}

static void write_report(struct weston_desktop_surface **windows, int count) {
  const char *path = getenv("ZELVORA_WINDOWS_REPORT");
  char partial[4096];
  FILE *out;
  int i;
  if (path == NULL ||
      snprintf(partial, sizeof partial, "%s.partial", path) >=
          (int)sizeof partial) {
    return;
  }
  out = fopen(partial, "w");
  if (out == NULL) return;
  for (i = 0; i < count; ++i) report(out, windows[i]);
  if (fclose(out) == 0) rename(partial, path);
}

static void handle(struct weston_compositor *compositor, char request) {
  struct weston_desktop_surface *windows[64];
  const int count = desktop_windows(compositor, windows, 64);
  int i;
  if (request == 'r') {
    write_report(windows, count);
    return;
  }
  for (i = 0; i < count; ++i) {
    if (request == 'd') {
      struct wl_client *client = client_of(windows[i]);
      struct size_limits *entry = limits_of(client);
      if (entry != NULL) memset(entry, 0, sizeof *entry);
      wl_client_destroy(client);
      return; /* the other windows may have gone with it */
    } else {
      weston_desktop_surface_close(windows[i]);
    }
  }
}

static int on_request(int fd, uint32_t mask, void *data) {
  char bytes[64];
  ssize_t n;
  (void)mask;
  while ((n = read(fd, bytes, sizeof bytes)) > 0) {
    ssize_t i;
    for (i = 0; i < n; ++i) handle(data, bytes[i]);
  }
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
  wl_display_add_protocol_logger(compositor->wl_display, on_protocol, NULL);
  return 0;
}
