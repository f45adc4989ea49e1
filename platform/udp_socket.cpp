// POSIX UDP sockets for the network client. Errors are named after the WinSock constants,
// the names its console messages show.
#include "platform/udp_socket.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A host text becomes an IPv4 address, a non-blocking socket is opened, and single datagrams are
// sent to or received from such addresses. Each call first clears the shared error text, and a
// failing system call turns errno into a name through the table below, so the text describes the
// latest operation only. Both globals are plain variables without a lock. A result of -1 with a
// null text means that nothing was waiting or the call was interrupted, so a caller can simply try
// again later.
int sockets_started = 0;
const char* socket_error_text = nullptr;

namespace {

// The names are string literals, so the error text can point at one for as long as it likes.
struct error_name {
    int code;
    const char* name;
};

// Each errno beside the WinSock error of the same meaning.
const error_name error_names[] = {
    {ENOMEM, "WSA_NOT_ENOUGH_MEMORY"},
    {EBADF, "WSAEBADF"},
    {EACCES, "WSAEACCES"},
    {EPERM, "WSAEACCES"}, // what Linux gives when a firewall rule refuses a datagram
    {EFAULT, "WSAEFAULT"},
    {EINVAL, "WSAEINVAL"},
    {EMFILE, "WSAEMFILE"},
    {ENFILE, "WSAEMFILE"},
    {EINPROGRESS, "WSAEINPROGRESS"},
    {EALREADY, "WSAEALREADY"},
    {ENOTSOCK, "WSAENOTSOCK"},
    {EDESTADDRREQ, "WSAEDESTADDRREQ"},
    {EMSGSIZE, "WSAEMSGSIZE"},
    {EPROTOTYPE, "WSAEPROTOTYPE"},
    {ENOPROTOOPT, "WSAENOPROTOOPT"},
    {EPROTONOSUPPORT, "WSAEPROTONOSUPPORT"},
    {ESOCKTNOSUPPORT, "WSAESOCKTNOSUPPORT"},
    {EOPNOTSUPP, "WSAEOPNOTSUPP"},
    {EPFNOSUPPORT, "WSAEPFNOSUPPORT"},
    {EAFNOSUPPORT, "WSAEAFNOSUPPORT"},
    {EADDRINUSE, "WSAEADDRINUSE"},
    {EADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
    {ENETDOWN, "WSAENETDOWN"},
    {ENETUNREACH, "WSAENETUNREACH"},
    {ENETRESET, "WSAENETRESET"},
    {ECONNABORTED, "WSAECONNABORTED"},
    {ECONNRESET, "WSAECONNRESET"},
    {ENOBUFS, "WSAENOBUFS"},
    {EISCONN, "WSAEISCONN"},
    {ENOTCONN, "WSAENOTCONN"},
    {ESHUTDOWN, "WSAESHUTDOWN"},
    {ETOOMANYREFS, "WSAETOOMANYREFS"},
    {ETIMEDOUT, "WSAETIMEDOUT"},
    {ECONNREFUSED, "WSAECONNREFUSED"},
    {ELOOP, "WSAELOOP"},
    {ENAMETOOLONG, "WSAENAMETOOLONG"},
    {EHOSTDOWN, "WSAEHOSTDOWN"},
    {EHOSTUNREACH, "WSAEHOSTUNREACH"},
    {ENOTEMPTY, "WSAENOTEMPTY"},
    {EUSERS, "WSAEUSERS"},
    {EDQUOT, "WSAEDQUOT"},
    {ESTALE, "WSAESTALE"},
    {EREMOTE, "WSAEREMOTE"},
};

constexpr int ipv4_address_bytes = sizeof(sockaddr_in);

sockaddr_in to_system_address(const socket_address& address)
{
    sockaddr_in system_address;
    // Clears the padding bytes of the system structure as well. Port and host are already in
    // network byte order and are copied without another swap.
    memset(&system_address, 0, sizeof system_address);
    system_address.sin_family = address.family;
    system_address.sin_port = address.port;
    system_address.sin_addr.s_addr = address.host;
    return system_address;
}

// Reads the text after a host's last ':' when all of it is one decimal int.
bool read_port(const char* text, int* port)
{
    // strtol reports overflow only through errno and never clears it, so an old ERANGE would
    // reject a good port.
    errno = 0;
    char* end;
    long value = strtol(text, &end, 10);
    // Rejects an empty text, trailing characters and values outside int, such as 5000000000 where
    // long has 64 bits. The port is then left alone and keeps the caller's default.
    if (end == text || *end || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    *port = int(value);
    return true;
}

} // namespace

int resolve_address(socket_address* address, const char* text, int default_port)
{
    socket_error_text = nullptr;
    sockets_started = 1;
    memset(address, 0, sizeof *address);
    address->length = ipv4_address_bytes;
    std::string host = text;
    int port = default_port;
    const char* colon = strrchr(text, ':');
    // "host:27500" is cut to "host" with port 27500. In "host:abc" the tail is no number, so the
    // whole text is looked up as the host name.
    if (colon && read_port(colon + 1, &port))
        host.resize(size_t(colon - text));
    address->family = AF_INET;
    address->port = htons(uint16_t(port));
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // The look-up can block. Its failures have codes of their own rather than errno, so no error
    // name is set, and the address keeps a host of 0.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return 0;
    // Only the first address found is used; the hints make sure that it is an IPv4 one.
    address->host = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return 1;
}

int open_udp_socket()
{
    socket_error_text = nullptr;
    sockets_started = 1;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_socket_error();
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    // The existing flags are read first and kept. Without O_NONBLOCK a receive with nothing
    // waiting would stop the caller.
    if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1) {
        // The error is taken before close, which may change errno.
        set_socket_error();
        close(fd);
        return -1;
    }
    return fd;
}

int socket_send_to(int socket, const void* data, int length, const socket_address* address)
{
    socket_error_text = nullptr;
    sockaddr_in to = to_system_address(*address);
    // The length comes from the caller and is held to the size of the local structure, so the
    // system cannot read past it.
    socklen_t to_length = socklen_t(std::clamp(address->length, 0, ipv4_address_bytes));
    // A negative length counts as 0, which sends an empty datagram and returns 0 on success.
    ssize_t sent = sendto(socket, data, size_t(std::max(length, 0)), 0,
        reinterpret_cast<const sockaddr*>(&to), to_length);
    if (sent < 0) {
        set_socket_error();
        return -1;
    }
    return int(sent);
}

int socket_receive_from(int socket, void* buffer, int size, socket_address* from)
{
    socket_error_text = nullptr;
    sockaddr_in sender;
    memset(&sender, 0, sizeof sender);
    socklen_t sender_length = sizeof sender;
    size_t room = size_t(std::max(size, 0));
    // MSG_TRUNC gives the datagram's whole length, so one too long is seen instead of cut.
    ssize_t received = recvfrom(
        socket, buffer, room, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &sender_length);
    if (received < 0) {
        set_socket_error();
        return -1;
    }
    // The sender is filled in before the size check, so it is known even for a datagram that is
    // too long. After a failed receive it is left untouched.
    from->length = int(sender_length);
    from->family = sender.sin_family;
    from->port = sender.sin_port;
    from->host = sender.sin_addr.s_addr;
    // With room for 1400 bytes, a datagram of 2000 returns 2000 here and is refused. The system
    // call itself succeeded, so the name is set directly and not from errno.
    if (size_t(received) > room) {
        socket_error_text = "WSAEMSGSIZE";
        return -1;
    }
    return int(received);
}

void close_socket(int socket)
{
    socket_error_text = nullptr;
    close(socket);
}

void shutdown_sockets()
{
    // Only the flags are reset; open sockets stay open and have to be closed one by one.
    socket_error_text = nullptr;
    sockets_started = 0;
}

void set_socket_error()
{
    // Copied at once, because later library calls may overwrite errno.
    int code = errno;
    socket_error_text = nullptr;
    if (code == EAGAIN || code == EWOULDBLOCK || code == EINTR)
        return;
    for (const error_name& entry : error_names) {
        if (entry.code == code) {
            socket_error_text = entry.name;
            return;
        }
    }
    // Static because the error text keeps pointing at it; the next unnamed error overwrites it. An
    // errno of 71 without an entry becomes "71".
    static char number[16];
    snprintf(number, sizeof number, "%d", code);
    socket_error_text = number;
}
