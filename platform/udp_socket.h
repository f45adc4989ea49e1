// The network client's UDP layer: a host or host:port text resolved to an IPv4 address, a
// non-blocking datagram socket, one-datagram send and receive, and the last error's name.
#pragma once

#include <cstdint>

// An IPv4 socket address as the system takes it; `length` is its size in bytes (16).
struct socket_address {
    int length;
    uint16_t family; // the internet family
    uint16_t port;   // network byte order
    uint32_t host;   // network byte order
};

// 1 from the first resolution or socket until `shutdown_sockets`; POSIX needs no start-up.
extern int sockets_started;
// The WinSock name of the last socket error ("WSAECONNREFUSED"), its decimal number when it
// has none, or null when the last operation succeeded or only found nothing to do.
extern const char* socket_error_text;

// 1 when resolved, 0 when not; a failed look-up leaves `socket_error_text` null.
int resolve_address(socket_address* address, const char* text, int default_port);
// A non-blocking UDP socket, or -1.
int open_udp_socket();
// Bytes sent, or -1.
int socket_send_to(int socket, const void* data, int length, const socket_address* address);
// Bytes received, or -1 when nothing is waiting or on an error. A datagram longer than size is
// dropped whole as "WSAEMSGSIZE".
int socket_receive_from(int socket, void* buffer, int size, socket_address* from);
void close_socket(int socket);
void shutdown_sockets();
// Turns errno into `socket_error_text`.
void set_socket_error();
