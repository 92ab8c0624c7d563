/*
 * Runs a generic gRPC service that takes calls by method name and raw bytes, and answers them as a
 * script says. Each call gets a Reactor, which reads the request, records it in the Daemon and
 * then fails, answers, holds the call or keeps it open as a status stream. Tests change the
 * script, read the records and push statuses from their own thread while gRPC runs the reactors on
 * others. Where both locks are needed, the daemon's is taken before the reactor's; keep that
 * order, or two threads can deadlock.
 */
#pragma once

// An in-process LAN daemon on a loopback port, for the tests that drive the real client over a
// real gRPC channel. Its messages are written and read by hand in the protobuf wire format, so
// the tests check the module's messages against the format, not against its own code.

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/byte_buffer.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fakedaemon {

// Writes seven bits per byte, lowest first, with the top bit set on each byte but the last. 300
// becomes AC 02. The loop tests at its end, so 0 still gives one byte.
inline void varint(std::string &out, unsigned long long value)
{
    do {
        unsigned char byte = value & 0x7f;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.push_back(char(byte));
    } while (value);
}

// A length-delimited field (text or message).
inline std::string bytes(int number, const std::string &value)
{
    std::string out;
    // The key is the field number shifted by three, plus wire type 2. bytes(1, "ok") gives 0A 02
    // 6F 6B.
    varint(out, (unsigned(number) << 3) | 2);
    varint(out, value.size());
    return out + value;
}

// False is the proto3 default and is left out, so it adds no bytes; flag(4, true) gives 20 01.
inline std::string flag(int number, bool value)
{
    std::string out;
    if (!value)
        return out;
    varint(out, unsigned(number) << 3);
    varint(out, 1);
    return out;
}

struct Peer {
    std::string ip, fqdn, connectionType;
    bool direct = false;
};

// An empty state or localIp is omitted, as a proto3 writer does. Each peer becomes its own field
// 3, a nested message, and so the repeated field keeps the vector's order.
inline std::string status(const std::string &state, const std::string &localIp = {},
                          const std::vector<Peer> &peers = {})
{
    std::string out = state.empty() ? std::string() : bytes(1, state);
    if (!localIp.empty())
        out += bytes(2, localIp);
    for (const Peer &peer : peers)
        out += bytes(3, bytes(1, peer.ip) + bytes(2, peer.fqdn) + bytes(3, peer.connectionType) + flag(4, peer.direct));
    return out;
}

// Success without a message gives 08 01. A failure without one gives an empty string, which is a
// valid message with default values.
inline std::string connectAnswer(bool success, const std::string &errorMessage = {})
{
    return flag(1, success) + (errorMessage.empty() ? std::string() : bytes(2, errorMessage));
}

// The text fields of a message, by number (what ConnectRequest holds).
inline std::map<int, std::string> textFields(const std::string &message)
{
    std::map<int, std::string> fields;
    size_t at = 0;
    const auto readVarint = [&message, &at] {
        unsigned long long value = 0;
        for (int shift = 0; at < message.size(); shift += 7) {
            const unsigned char byte = message[at++];
            value |= (unsigned long long)(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                break;
        }
        return value;
    };
    // Takes in only varint and length-delimited fields, the two kinds written above; a varint is
    // read and dropped. The bytes 12 02 65 73 have key 18, so field 2 holds "es". If a number
    // repeats, the last value wins. A size past the end is cut by substr, and the loop then stops.
    while (at < message.size()) {
        const unsigned long long key = readVarint();
        if ((key & 7) == 2) {
            const size_t size = readVarint();
            fields[int(key >> 3)] = message.substr(at, size);
            at += size;
        } else {
            readVarint();
        }
    }
    return fields;
}

// Full gRPC method paths, compared with what context->method() returns and used as keys for the
// call counts, the requests and the silent set.
inline const std::string ping = "/tervalin_daemon.TervalinDaemon/Ping";
inline const std::string connect = "/tervalin_daemon.TervalinDaemon/Connect";
inline const std::string disconnect = "/tervalin_daemon.TervalinDaemon/Disconnect";
inline const std::string subscribe = "/tervalin_daemon.TervalinDaemon/SubscribeStatus";

class Daemon final : public grpc::CallbackGenericService
{
public:
    // What the daemon does; read by gRPC's threads under the lock.
    struct Script {
        bool up = true; // down: every call fails UNAVAILABLE, as with no daemon
        std::string pingStatus = "ok";
        std::string connectReply = connectAnswer(true);
        std::set<std::string> silent; // methods that are never answered
    };

    // Stopping here, before the fields are destroyed, matters because reactors use the daemon's
    // lock and maps until their OnDone.
    ~Daemon() override { stop(); }

    // Listens on address (a free loopback port by default); gives the port, or 0.
    int start(const std::string &address = "127.0.0.1:0")
    {
        grpc::ServerBuilder builder;
        // gRPC writes the chosen port to m_port during BuildAndStart, so it can be read only after
        // that call. Port 0 in the address lets the system pick a free one.
        builder.AddListeningPort(address, grpc::InsecureServerCredentials(), &m_port);
        builder.RegisterCallbackGenericService(this);
        m_server = builder.BuildAndStart();
        return m_server ? m_port : 0;
    }

    void stop()
    {
        if (!m_server)
            return;
        // Open streams and held calls would not end by themselves, so after 200 ms gRPC cancels
        // what is left. A second stop finds no server and returns.
        m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(200));
        m_server.reset();
    }

    // Runs change on the script under the lock, so a call sees either none or all of its edits.
    // Calls already held or streaming are not decided again.
    template<typename Change>
    void script(Change change)
    {
        std::lock_guard lock(m_mutex);
        change(m_script);
    }

    // A method that was never called gives 0. Calls are counted when their request has been read,
    // even while the script says the daemon is down.
    int calls(const std::string &method)
    {
        std::lock_guard lock(m_mutex);
        return m_calls[method];
    }
    std::vector<std::string> requests(const std::string &method)
    {
        std::lock_guard lock(m_mutex);
        return m_requests[method];
    }
    int openStreams()
    {
        std::lock_guard lock(m_mutex);
        return int(m_streams.size());
    }

    // Sends one status to every open stream.
    void push(const std::string &statusBytes)
    {
        std::lock_guard lock(m_mutex);
        // The loop runs over a copy, so an erase from m_streams cannot break it. The held lock
        // keeps the reactors alive, since OnDone needs it before it deletes one.
        const std::set<Reactor *> streams = m_streams;
        for (Reactor *stream : streams)
            stream->send(statusBytes);
    }

    // Ends every open stream with the given status.
    void endStreams(grpc::Status status = grpc::Status::OK)
    {
        std::lock_guard lock(m_mutex);
        const std::set<Reactor *> streams = m_streams;
        // Emptied at once, so openStreams gives 0 even while a stream is still writing its queued
        // statuses.
        m_streams.clear();
        for (Reactor *stream : streams)
            stream->end(status);
    }

    // Answers the calls of a silent method that wait, with reply.
    void answerHeld(const std::string &method, const std::string &reply)
    {
        std::lock_guard lock(m_mutex);
        const std::vector<Reactor *> held = m_held[method];
        // The list is taken and cleared before answering, so no call is answered twice from it.
        // Later calls are still held while the script lists the method as silent.
        m_held[method].clear();
        for (Reactor *call : held)
            call->answer(reply);
    }

    // gRPC calls this for each incoming call. The reactor owns itself and is deleted in its
    // OnDone.
    grpc::ServerGenericBidiReactor *CreateReactor(grpc::GenericCallbackServerContext *context) override
    {
        return new Reactor(this, context->method());
    }

private:
    // One call from its first read to OnDone. gRPC accepts one final status per call, so
    // m_finishCalled is set, under the reactor's lock, before each of the calls that finish it.
    class Reactor final : public grpc::ServerGenericBidiReactor
    {
    public:
        Reactor(Daemon *daemon, std::string method)
            : m_daemon(daemon)
            , m_method(std::move(method))
        {
            StartRead(&m_request);
        }

        void OnReadDone(bool ok) override
        {
            if (!ok) {
                // No message came before the client closed its side, so the call must be finished
                // here. After a first message the same event is just the end of the client's
                // input, and a stream stays open.
                if (!m_read)
                    finish(grpc::Status(grpc::StatusCode::INTERNAL, "no request"));
                return; // a stream's half-close
            }
            m_read = true;
            std::vector<grpc::Slice> slices;
            (void)m_request.Dump(&slices);
            // A buffer may be split over several slices; they are joined to one string so that
            // textFields can read it.
            std::string request;
            for (const grpc::Slice &slice : slices)
                request.append(reinterpret_cast<const char *>(slice.begin()), slice.size());
            enum class Act { fail, hold, stream, answer, unknown } act;
            std::string reply;
            {
                // The choice is made under the daemon's lock, and the call is finished after its
                // release. The order of the tests counts: a daemon that is down fails silent
                // methods too.
                std::lock_guard lock(m_daemon->m_mutex);
                const Script &script = m_daemon->m_script;
                ++m_daemon->m_calls[m_method];
                m_daemon->m_requests[m_method].push_back(request);
                if (!script.up)
                    act = Act::fail;
                else if (script.silent.count(m_method))
                    act = Act::hold; // answered by the client's deadline only
                else if (m_method == subscribe) {
                    act = Act::stream;
                    // Registering sends nothing; the client gets its first status when a test
                    // calls push.
                    m_daemon->m_streams.insert(this);
                } else if (m_method == ping) {
                    act = Act::answer;
                    reply = script.pingStatus.empty() ? std::string() : bytes(1, script.pingStatus);
                } else if (m_method == connect) {
                    act = Act::answer;
                    reply = script.connectReply;
                } else if (m_method == disconnect) {
                    // The reply stays empty, which is a valid message without fields.
                    act = Act::answer;
                } else {
                    act = Act::unknown;
                }
            }
            switch (act) {
            case Act::fail: finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "daemon down")); break;
            case Act::hold: {
                std::lock_guard lock(m_daemon->m_mutex);
                m_daemon->m_held[m_method].push_back(this);
                break;
            }
            // Reads on so that the client's half-close is noticed; the stream itself stays open
            // for pushes.
            case Act::stream: StartRead(&m_request); break;
            case Act::answer: answer(reply); break;
            case Act::unknown: finish(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, m_method)); break;
            }
        }

        void answer(const std::string &reply)
        {
            std::lock_guard lock(m_mutex);
            if (m_finishCalled)
                return;
            m_finishCalled = true;
            grpc::Slice slice(reply);
            // m_response is a field because the buffer must live until gRPC has finished the
            // write, after this method has returned.
            m_response = grpc::ByteBuffer(&slice, 1);
            StartWriteAndFinish(&m_response, grpc::WriteOptions(), grpc::Status::OK);
        }

        // Both under the daemon's lock.
        void send(const std::string &statusBytes)
        {
            std::lock_guard lock(m_mutex);
            if (m_finishCalled || m_ending)
                return;
            m_queue.push_back(statusBytes);
            // gRPC allows one write at a time, and the front of the queue is the one under way.
            // With two quick pushes, the first makes the size 1 and starts; the second makes it 2
            // and waits for OnWriteDone.
            if (m_queue.size() == 1)
                startNext();
        }
        void end(grpc::Status status)
        {
            std::lock_guard lock(m_mutex);
            if (m_finishCalled || m_ending)
                return;
            m_ending = true;
            m_endStatus = std::move(status);
            // With writes still queued, only the status is kept here, and OnWriteDone finishes
            // after the last one. So statuses pushed before endStreams go out ahead of the end.
            if (m_queue.empty()) {
                m_finishCalled = true;
                Finish(m_endStatus);
            }
        }

        void OnWriteDone(bool ok) override
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                return;
            m_queue.pop_front();
            // After a failed write the stream cannot carry more, so the remaining statuses are
            // dropped; an end that was waiting can then finish.
            if (!ok)
                m_queue.clear();
            if (!m_queue.empty()) {
                startNext();
            } else if (m_ending && !m_finishCalled) {
                m_finishCalled = true;
                Finish(m_endStatus);
            }
        }

        // Runs when the client cancels or its deadline passes, which is how an unanswered silent
        // call ends. The reactor leaves the lists first, so push and answerHeld no longer find it,
        // and then finishes, because OnDone comes only after a finish.
        void OnCancel() override
        {
            {
                std::lock_guard lock(m_daemon->m_mutex);
                m_daemon->m_streams.erase(this);
                forget(m_daemon->m_held[m_method]);
            }
            finish(grpc::Status::CANCELLED);
        }

        void OnDone() override
        {
            {
                std::lock_guard lock(m_daemon->m_mutex);
                m_daemon->m_streams.erase(this);
                forget(m_daemon->m_held[m_method]);
            }
            // OnDone is gRPC's last callback for a call, so the object can go. It must be out of
            // both lists by then, or the daemon would keep a dangling pointer.
            delete this;
        }

    private:
        void forget(std::vector<Reactor *> &held)
        {
            held.erase(std::remove(held.begin(), held.end(), this), held.end());
        }

        void finish(grpc::Status status)
        {
            std::lock_guard lock(m_mutex);
            if (m_finishCalled)
                return;
            m_finishCalled = true;
            Finish(std::move(status));
        }
        // Call with the reactor's lock held and a queue that is not empty. The entry stays at the
        // front until OnWriteDone removes it.
        void startNext()
        {
            grpc::Slice slice(m_queue.front());
            m_response = grpc::ByteBuffer(&slice, 1);
            StartWrite(&m_response);
        }

        Daemon *m_daemon;
        std::string m_method;
        grpc::ByteBuffer m_request;
        grpc::ByteBuffer m_response;
        bool m_read = false;
        bool m_finishCalled = false;
        bool m_ending = false;
        grpc::Status m_endStatus;
        std::deque<std::string> m_queue;
        std::recursive_mutex m_mutex;
    };

    // Guards the script, the records and both reactor lists. Being recursive, it can be locked
    // again by a thread that already holds it.
    std::recursive_mutex m_mutex;
    Script m_script;
    std::map<std::string, int> m_calls;
    std::map<std::string, std::vector<std::string>> m_requests;
    std::set<Reactor *> m_streams;
    std::map<std::string, std::vector<Reactor *>> m_held;
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
};

} // namespace fakedaemon
