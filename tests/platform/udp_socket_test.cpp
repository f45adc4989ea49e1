/*
 * Runs the UDP layer over real loopback sockets and checks its address parsing, error names and
 * datagram rules. Operations report trouble through the shared socket_error_text, which is null
 * when there is nothing to name; cases plant a stale text first to show that success or an idle
 * socket clears it. Ports and hosts in socket_address stay in network byte order.
 */
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace {

constexpr int default_port = 19800;

// Leaves a stale error text behind, so each case shows that its operation clears it.
void leave_error_text()
{
    errno = ECONNREFUSED;
    set_socket_error();
}

TEST(udp_socket_test, resolves_host_and_port_texts)
{
    struct Case {
        const char* text;
        int resolved;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1:20000", 1, 20000},
        {"127.0.0.1", 1, default_port},
        {"localhost:20000", 1, 20000},
        {"127.0.0.1:70000", 1, 4464}, // the low 16 bits
        // Not a number after the colon: the whole text is the host, which does not exist.
        {"localhost:abc", 0, default_port},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        leave_error_text();
        socket_address address;
        // Filled with ones so that a field resolve_address leaves unwritten is noticed; even a
        // failed lookup must set length, family and the default port, with host 0.
        memset(&address, 0xff, sizeof address);
        EXPECT_EQ(resolve_address(&address, c.text, default_port), c.resolved);
        EXPECT_EQ(socket_error_text, nullptr);
        EXPECT_EQ(address.length, 16);
        EXPECT_EQ(address.family, AF_INET);
        EXPECT_EQ(ntohs(address.port), c.port);
        EXPECT_EQ(address.host, c.resolved ? htonl(INADDR_LOOPBACK) : 0u);
    }
}

TEST(udp_socket_test, names_errno_values_as_winsock_errors)
{
    struct Case {
        int code;
        const char* text;
    };
    // Would-block and interrupted calls are no error and clear the text. Codes without a name come
    // out as decimal digits, as EIO does with 5.
    const Case cases[] = {
        {EAGAIN, nullptr},
        {EWOULDBLOCK, nullptr},
        {EINTR, nullptr},
        {ECONNREFUSED, "WSAECONNREFUSED"},
        {ECONNRESET, "WSAECONNRESET"},
        {EMSGSIZE, "WSAEMSGSIZE"},
        {ENETUNREACH, "WSAENETUNREACH"},
        {EHOSTUNREACH, "WSAEHOSTUNREACH"},
        {EADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
        {EBADF, "WSAEBADF"},
        {EPERM, "WSAEACCES"},
        {ENOMEM, "WSA_NOT_ENOUGH_MEMORY"},
        {EIO, "5"},
        {10200, "10200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        leave_error_text();
        errno = c.code;
        set_socket_error();
        if (c.text)
            EXPECT_STREQ(socket_error_text, c.text);
        else
            EXPECT_EQ(socket_error_text, nullptr);
    }
}

// A socket of the layer bound to a free loopback port, as a server's would be.
int open_bound_socket(socket_address* address)
{
    int fd = open_udp_socket();
    if (fd < 0)
        return -1;
    sockaddr_in local;
    // Zeroing leaves the port at 0, which makes bind choose a free one; getsockname then reads
    // back what was chosen.
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        close_socket(fd);
        return -1;
    }
    address->length = int(length);
    address->family = local.sin_family;
    address->port = local.sin_port;
    address->host = local.sin_addr.s_addr;
    return fd;
}

bool wait_readable(int fd)
{
    // The sockets do not block, so a test waits here before receiving; a timeout after 5 seconds
    // or an error gives false.
    pollfd waiting = {fd, POLLIN, 0};
    return poll(&waiting, 1, 5000) == 1;
}

TEST(udp_socket_test, sends_and_receives_datagrams_over_loopback)
{
    socket_address server;
    socket_address client;
    int server_fd = open_bound_socket(&server);
    int client_fd = open_bound_socket(&client);
    ASSERT_GE(server_fd, 0);
    ASSERT_GE(client_fd, 0);
    // Stays 1 with two sockets open, so it is no count of them.
    EXPECT_EQ(sockets_started, 1);

    // Nothing waiting: the non-blocking socket returns at once with no error text.
    char buffer[1024];
    socket_address from;
    leave_error_text();
    EXPECT_EQ(socket_receive_from(server_fd, buffer, sizeof buffer, &from), -1);
    EXPECT_EQ(socket_error_text, nullptr);

    // A datagram larger than the buffer is dropped whole; the next one arrives intact.
    std::vector<char> big(2000, 'x');
    // sizeof counts the terminating zero, so six bytes travel and the received buffer can be
    // compared as a string.
    const char small[] = "hello";
    EXPECT_EQ(socket_send_to(client_fd, big.data(), int(big.size()), &server), 2000);
    EXPECT_EQ(socket_send_to(client_fd, small, sizeof small, &server), int(sizeof small));
    ASSERT_TRUE(wait_readable(server_fd));
    // 2000 bytes do not fit in 1024, so this receive fails and uses up the big datagram, leaving
    // the small one for the next.
    EXPECT_EQ(socket_receive_from(server_fd, buffer, sizeof buffer, &from), -1);
    EXPECT_STREQ(socket_error_text, "WSAEMSGSIZE");
    ASSERT_TRUE(wait_readable(server_fd));
    ASSERT_EQ(socket_receive_from(server_fd, buffer, sizeof buffer, &from), int(sizeof small));
    EXPECT_EQ(socket_error_text, nullptr);
    EXPECT_STREQ(buffer, small);
    EXPECT_EQ(from.length, 16);
    EXPECT_EQ(from.family, AF_INET);
    EXPECT_EQ(from.port, client.port);
    EXPECT_EQ(from.host, client.host);

    // The reply goes back to the address the datagram came from.
    EXPECT_EQ(socket_send_to(server_fd, "ok", 2, &from), 2);
    ASSERT_TRUE(wait_readable(client_fd));
    // from now becomes the server's address, replacing the client's used for the reply.
    EXPECT_EQ(socket_receive_from(client_fd, buffer, sizeof buffer, &from), 2);
    EXPECT_EQ(memcmp(buffer, "ok", 2), 0);
    EXPECT_EQ(from.port, server.port);

    close_socket(server_fd);
    close_socket(client_fd);
    shutdown_sockets();
    EXPECT_EQ(sockets_started, 0);

    // A failed send is named.
    EXPECT_EQ(socket_send_to(-1, small, sizeof small, &server), -1);
    EXPECT_STREQ(socket_error_text, "WSAEBADF");
}

} // namespace
