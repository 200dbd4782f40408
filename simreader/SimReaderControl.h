#pragma once

/*
 * Control of the simulated reader library (libhidapi-hidraw.so.0 built from simreader/).
 *
 * The library stands in for hidapi: it simulates a bus of HID devices and exports hidapi's
 * functions over it. Tests reach these control functions with dlsym on a dlopen() handle of the
 * same file that the tool loads, so both see one bus.
 *
 * Devices are numbered by the order they were added, which is also their enumeration order; a
 * device's path is "<folder>/simhid<N>", in a folder of the library's own
 * (simreader_device_folder). While a device is plugged in, a file stands at its path in that
 * folder, as a node does for a real device, so that the reader lock, which is held on a reader's
 * node, works on simulated readers too; it goes when the device is unplugged and comes back as a
 * new file when it is plugged in again. A path that a test gives elsewhere names a file of the
 * test's own, which the library neither makes nor removes.
 *
 * A device with a reader identity (reader/ReaderProtocol.h) is a reader: it keeps a 512-byte
 * image and answers the command frames laid out there:
 *   erase sets the whole image to 0xFF, as flash does;
 *   write stores the request's data bytes at the address;
 *   read returns the block at the address in the reply's data bytes.
 * The reply copies the request's bytes before the data, with the status in place of the command
 * ('0' done, '1' an unknown command, '2' a block that does not fit in the image); its other
 * bytes are zero. A get-feature request returns the reply to the last command the device
 * accepted, and fails before the first. Any other device fails every feature request.
 *
 * An exchange is one hid_send_feature_report call; exchanges are numbered from 0 over the whole
 * run since the last reset, whatever their outcome. A get-feature request belongs to the
 * exchange of the last send.
 *
 * Times are those of the steady clock (CLOCK_MONOTONIC, as std::chrono::steady_clock reads it),
 * in nanoseconds, so that a benchmark can measure the pace of a transfer at the device.
 *
 * When nothing has configured it, the bus is the default one (see simreader_load_default_bus).
 * Single-threaded, like the tool.
 *
 * hid_open_path fails as hidapi's hidraw backend does: it returns null with errno set as
 * open(2) left it, and hid_error(NULL) then says "Failed to open a device with path '<path>':
 * <strerror>". Its errno is ENOENT for a path that no present device has, and the one given to
 * simreader_fail_open_with otherwise.
 *
 * The environment (for the tool run as a subprocess, which has a bus of its own)
 * -----------------------------------------------------------------------------
 * SIMREADER_BUS names a TOML file that describes the bus; it is read when the library is
 * loaded, in place of the default bus. A file that cannot be read or holds an unknown key or a
 * wrong value stops the process with a message on stderr. Each [[device]] table adds one
 * device, in order (so device N is the N-th table); every key but the two ids is optional:
 *
 *   [[device]]
 *   vendor_id = 0x0801
 *   product_id = 3
 *   path = "/tmp/t/hidraw4"          # default "<folder>/simhid<N>"
 *   manufacturer_string = "Maker"    # each of the three strings is null when absent
 *   product_string = "Card Reader"
 *   serial_number = "SN-0001"
 *   image = "<1024 hex digits>"      # or image_file = "name.bin" (512 bytes, relative to the
 *                                    # bus file's folder); default: the default image
 *   plugged = false                  # default true
 *   open_error = "EACCES"            # simreader_fail_open_with: EACCES, EPERM, EBUSY, ENOENT,
 *                                    # ENODEV, ENXIO or EIO, or the number
 *   device_info_fails = true         # simreader_fail_device_info
 *   identity_on_open = [0x0801, 4]   # simreader_set_identity_on_open
 *   stuck_bytes = [{ offset = 0x40, value = 0x55 }]            # simreader_stick_byte
 *   refusals = [{ command = "w", address = 0x50, status = "1",  # simreader_refuse; status and
 *                 data = "<32 hex digits>" }]                    # data may be left out
 *   faults = [{ exchange = 38, kind = "fail_reply_read" }]
 *
 * A fault's kind is one of "fail_send", "short_send" (with length), "fail_reply_read",
 * "short_reply" (with length), "reply" (with reply = "<50 hex digits>"), "unplug" and "pause"
 * (with fifo = "path", relative to the bus file's folder), as the functions of those names
 * below; exchange is the exchange number as they take it.
 *
 * SIMREADER_STATE names a file that the library writes at each hid_exit and when the process
 * ends (or the library is unloaded), also TOML: one [[device]] table per device in order, with its
 * image (hex as above) and opens (simreader_device_opens); a [counters] table with the fields of
 * SimReaderCounters; and one [[command]] table per logged command, in order, with device, command
 * (one letter), address and data (32 hex digits). When that file exists as the library is loaded,
 * each device takes the image it holds for it (by order): a simulated reader keeps its image
 * from one process to the next.
 */

#include <stddef.h> /* wchar_t */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SimReaderCounters {
    int enumerations;      /* hid_enumerate calls */
    int free_enumerations; /* lists given back with hid_free_enumeration */
    int lists_held;        /* lists enumerated and not given back yet */
    int opens;             /* hid_open_path calls that opened a device */
    int closes;            /* hid_close calls on an open device */
    int open_handles;      /* devices open now */
    int sends;             /* hid_send_feature_report calls (= exchanges begun) */
    int reads;             /* hid_get_feature_report calls */
    int exits;             /* hid_exit calls */
    int open_at_exit;      /* devices still open when hid_exit was called, summed over the calls */
    int bad_handle_calls;  /* calls given a null, closed or unknown device or list */
} SimReaderCounters;

typedef struct SimReaderCommand {
    int device;
    unsigned char frame[25]; /* the request as the device received it */
    char command;
    unsigned short address;
    unsigned char data[16];
    long long sent_ns;  /* when the send that carried it began */
    long long reply_ns; /* when its reply was last read, whole or in part; 0 if never */
} SimReaderCommand;

/* Empty bus, no faults, counters and command log zeroed; open devices and lists are dropped.
 * A handle that was open stays known as a dead one: calls on it fail, and closing it is
 * allowed, as after a real unplug. */
void simreader_reset(void);

/* Resets, then adds a keyboard of another vendor (0x1209:0x0001), a device of the reader's
 * vendor that is not a reader (product 4), and one reader (product 3) holding the default
 * image. */
void simreader_load_default_bus(void);

/* Appends a device to the bus and returns its index. A reader's image starts as the default
 * image. */
int simreader_add_device(unsigned short vendor_id, unsigned short product_id);

/* The manufacturer, product and serial number strings of the device's records; a null one is
 * reported as null. A device starts with all three null. */
void simreader_set_strings(int device, const wchar_t* manufacturer, const wchar_t* product,
                           const wchar_t* serial_number);

/* The device's path from now on, in its records and for hid_open_path. */
void simreader_set_path(int device, const char* path);
const char* simreader_get_path(int device); /* null for no such device */

/* The folder of the devices' files: made when the library is loaded, beside the bus file that
 * SIMREADER_BUS names, else under TMPDIR (or /tmp); removed with its files when the library is
 * unloaded. */
const char* simreader_device_folder(void);

/* The image; stuck bytes keep their value. */
void simreader_set_image(int device, const unsigned char* image512);
void simreader_get_image(int device, unsigned char* image512);

/* From now on, the command at that address is answered with that status (which should not be
 * '0') and those reply bytes 6..21 (zeros when data16 is null), and is not carried out. */
void simreader_refuse(int device, char command, unsigned short address, unsigned char status,
                      const unsigned char* data16);

/* The device carries out every command again. */
void simreader_clear_refusals(int device);

/* From now on the byte at offset holds value, whatever is erased or written over it, as a
 * flash cell that no longer changes would. */
void simreader_stick_byte(int device, unsigned short offset, unsigned char value);

/* The reply to that exchange is these 25 bytes instead; the command is still carried out. */
void simreader_set_reply(int device, int exchange, const unsigned char* reply25);

/* The send of that exchange returns -1, or only length bytes; either way the device does not
 * take the command. */
void simreader_fail_send(int device, int exchange);
void simreader_short_send(int device, int exchange, int length);

/* The get-feature requests of that exchange return -1, or only the first length bytes. */
void simreader_fail_reply_read(int device, int exchange);
void simreader_short_reply(int device, int exchange, int length);

/* An unplugged device is not enumerated and cannot be opened, and every call on a handle opened
 * before fails. Plugging it back makes it present again; old handles stay dead, as they would
 * after a real replug. */
void simreader_unplug(int device);
void simreader_plug(int device);

/* The device is unplugged as that exchange's send reaches it, so the send fails and the device
 * takes nothing; with replug not 0 it is plugged back at once, as a reader pulled out and put
 * back between two commands. */
void simreader_unplug_at(int device, int exchange, int replug);

/* When that exchange's send reaches the device, it waits, before anything else, until a writer
 * has opened the FIFO at fifo_path (made beforehand, with mkfifo) and closed it again; then the
 * exchange goes on as ever. A test holds the program under test at a known point this way: its
 * open of the FIFO for writing returns once the program is there. */
void simreader_pause_at(int device, int exchange, const char* fifo_path);

/* hid_open_path on the device's path returns null, with errno error_number (for instance EACCES
 * for a device that this user may not open); simreader_fail_open gives EIO. */
void simreader_fail_open(int device);
void simreader_fail_open_with(int device, int error_number);

/* On the open device, hid_get_device_info returns null, or reports that identity instead of
 * the enumerated one. */
void simreader_fail_device_info(int device);
void simreader_set_identity_on_open(int device, unsigned short vendor_id,
                                    unsigned short product_id);

void simreader_get_counters(SimReaderCounters* counters);

/* The devices on the bus, plugged or not. */
int simreader_device_count(void);

/* hid_open_path calls naming the device's path, whether they opened it or not. */
int simreader_device_opens(int device);

/* The commands that devices accepted (refused ones included), in order. */
int simreader_command_count(void);
/* Returns 0 when there is no command with that index. */
int simreader_get_command(int index, SimReaderCommand* command);

#ifdef __cplusplus
}
#endif
