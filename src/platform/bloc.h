#pragma once

#include "platform/bloc_base.h"
#include "platform/spawn.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

// A state holder: takes events, runs one handler per event type and keeps one immutable
// state, compared by value (State needs operator==). A state equal to the current one is
// not emitted. A handler's failure is logged and reported; the holder keeps working.
//
// Handlers take (Event, Emitter) by value and return void or QCoro::Task<>. A coroutine
// handler must be a member function (registered with on<Event>(&Class::method)) or a
// capture-less callable: after each co_await it asks its Emitter isActive() before it touches
// the holder, which may be gone (or, for a restartable event, superseded or cancelled) by then.
template<typename State>
class Bloc : public BlocBase
{
    struct Slot;

    // A value that lives as long as the QObject it is parented to.
    template<typename T>
    class KeptValue final : public QObject
    {
    public:
        KeptValue(T value, QObject *parent)
            : QObject(parent)
            , m_value(std::move(value))
        {
        }

    private:
        T m_value;
    };

public:
    // Hands a handler's states to its holder, for as long as the run is still wanted.
    class Emitter
    {
    public:
        // Emits next unless the run is no longer active or next equals the current state.
        void operator()(State next) const
        {
            if (isActive())
                m_bloc->emitState(std::move(next));
        }
        // The holder still exists and, for a restartable event, no newer event replaced this run.
        bool isActive() const { return m_bloc && (!m_slot || m_slot->generation == m_generation); }
        // Context object for connections this run makes (watch streams): it goes when the
        // run is superseded or the holder is destroyed. Null once the run is not active.
        QObject *scope() const
        {
            if (!isActive())
                return nullptr;
            if (m_slot && m_slot->scope)
                return m_slot->scope;
            return m_bloc;
        }
        // Keeps value (a watch handle) for as long as this run is wanted: a restartable run's
        // value goes when the run is superseded or cancelled, any other run's with the holder.
        // A run no longer active drops it at once.
        template<typename T>
        void keep(T value) const
        {
            if (QObject *owner = scope())
                new KeptValue<std::decay_t<T>>(std::move(value), owner);
        }

    private:
        friend class Bloc;
        Emitter(Bloc *bloc, std::shared_ptr<Slot> slot, quint64 generation)
            : m_bloc(bloc)
            , m_slot(std::move(slot))
            , m_generation(generation)
        {
        }

        QPointer<Bloc> m_bloc;
        std::shared_ptr<Slot> m_slot; // set for restartable runs only
        quint64 m_generation = 0;
    };

    const State &state() const { return m_state; }

    // Runs the event's handler as its mode allows. An event type without a handler is
    // logged and dropped.
    template<typename Event>
    void add(Event event)
    {
        const auto it = m_slots.find(std::type_index(typeid(Event)));
        if (it == m_slots.end()) {
            unhandledEvent(blocEventName(typeid(Event).name()));
            return;
        }
        // Keep the slot alive even if the handler replaces the holder's slots.
        const std::shared_ptr<Slot> slot = it->second;
        if (slot->mode == EventMode::queued) {
            enqueueRun([slot, event = std::move(event)] { slot->dispatch(&event, slot); });
            return;
        }
        if (!admit(*slot))
            return;
        slot->dispatch(&event, slot);
    }

protected:
    Bloc(QString name, State initial, QObject *parent = nullptr)
        : BlocBase(std::move(name), parent)
        , m_state(std::move(initial))
    {
    }

    // Registers the handler of Event (one per type; a second registration replaces the first).
    template<typename Event, typename Handler>
    void on(Handler handler, EventMode mode = EventMode::concurrent)
    {
        auto slot = std::make_shared<Slot>();
        slot->mode = mode;
        slot->dispatch = [this, handler = std::move(handler)](const void *raw, const std::shared_ptr<Slot> &current) {
            run<Event>(handler, *static_cast<const Event *>(raw), current);
        };
        m_slots[std::type_index(typeid(Event))] = std::move(slot);
    }

    template<typename Event, typename Owner, typename Result>
    void on(Result (Owner::*method)(Event, Emitter), EventMode mode = EventMode::concurrent)
    {
        auto *owner = static_cast<Owner *>(this);
        on<Event>(
            [owner, method](Event event, Emitter out) { return (owner->*method)(std::move(event), std::move(out)); },
            mode);
    }

    // Adds event after the handler step that calls this has returned (after the events it
    // deferred before), so the step's own emissions come first. From a coroutine resumed after
    // a wait, on the next turn of the event loop.
    template<typename Event>
    void addDeferred(Event event)
    {
        QPointer<Bloc> self(this);
        deferAdd([self, event = std::move(event)] {
            if (self)
                self->add(event);
        });
    }

    // Ends the running restartable run of Event: its later states are dropped and what it
    // kept (its watch) goes now. Nothing runs until the next event of that type.
    template<typename Event>
    void cancelRun()
    {
        const auto it = m_slots.find(std::type_index(typeid(Event)));
        if (it == m_slots.end() || it->second->mode != EventMode::restartable)
            return;
        Slot &slot = *it->second;
        ++slot.generation;
        delete slot.scope.data();
        slot.scope = nullptr;
    }

    // Sets the state and signals the change, unless next equals the current state.
    void emitState(State next)
    {
        if (next == m_state)
            return;
        m_state = std::move(next);
        emit stateChanged();
    }

private:
    struct Slot {
        EventMode mode = EventMode::concurrent;
        int running = 0;
        std::optional<std::chrono::milliseconds> lastPassed;
        quint64 generation = 0;
        QPointer<QObject> scope;
        std::function<void(const void *, const std::shared_ptr<Slot> &)> dispatch;
    };

    bool admit(Slot &slot)
    {
        switch (slot.mode) {
        case EventMode::concurrent:
        case EventMode::restartable:
        case EventMode::queued: return true;
        case EventMode::droppable: return slot.running == 0;
        case EventMode::throttleDroppable: {
            // Throttle first (leading edge): an event inside the window is gone for good; one
            // that gets through opens a new window even when the busy check then drops it.
            const auto now = clock().now();
            if (slot.lastPassed && now - *slot.lastPassed < throttleWindow)
                return false;
            slot.lastPassed = now;
            return slot.running == 0;
        }
        }
        return false;
    }

    template<typename Event, typename Handler>
    void run(const Handler &handler, const Event &event, const std::shared_ptr<Slot> &slot)
    {
        std::shared_ptr<Slot> tracked;
        if (slot->mode == EventMode::restartable) {
            ++slot->generation;
            delete slot->scope.data(); // drops the superseded run's connections
            slot->scope = new QObject(this);
            tracked = slot;
        }
        Emitter emitter(this, tracked, slot->generation);
        using Result = std::invoke_result_t<const Handler &, Event, Emitter>;
        ++slot->running;
        beginStep();
        if constexpr (std::is_void_v<Result>) {
            try {
                std::invoke(handler, Event(event), std::move(emitter));
            } catch (...) {
                handlerFailed(blocEventName(typeid(Event).name()), std::current_exception());
            }
            runEnded(*slot);
        } else {
            static_assert(std::is_same_v<Result, QCoro::Task<>>, "a handler returns void or QCoro::Task<>");
            std::optional<QCoro::Task<>> task;
            try {
                task.emplace(std::invoke(handler, Event(event), std::move(emitter)));
            } catch (...) {
                handlerFailed(blocEventName(typeid(Event).name()), std::current_exception());
            }
            if (task)
                spawn(
                    awaitHandler(QPointer<BlocBase>(this), slot, blocEventName(typeid(Event).name()), std::move(*task)),
                    name());
            else
                runEnded(*slot);
        }
        endStep();
    }

    void runEnded(Slot &slot)
    {
        --slot.running;
        if (slot.mode == EventMode::queued)
            queuedRunEnded();
    }

    static QCoro::Task<> awaitHandler(QPointer<BlocBase> self, std::shared_ptr<Slot> slot, QString eventName,
                                      QCoro::Task<> task)
    {
        std::exception_ptr failure;
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            --slot->running;
            if (failure)
                handleUncaughtError(eventName, failure);
            co_return;
        }
        auto *bloc = static_cast<Bloc *>(self.data());
        // The failure is told before a queued successor starts.
        if (failure)
            bloc->handlerFailed(eventName, failure);
        bloc->runEnded(*slot);
    }

    State m_state;
    std::unordered_map<std::type_index, std::shared_ptr<Slot>> m_slots;
};
