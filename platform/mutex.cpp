// Recursive POSIX mutexes behind the platform layer's mutex handles.
#include "platform/mutex.h"

#include "platform/memory.h"

#include <cstdlib>
#include <pthread.h>

// Maps the platform layer's mutex calls onto a heap-held pthread mutex that its owner thread may
// lock again. Calls that report success turn pthread's 0 into 1.
struct zepl_mutex {
    pthread_mutex_t handle;
};

zepl_mutex* create_mutex()
{
    zepl_mutex* mutex = static_cast<zepl_mutex*>(xmalloc(sizeof(zepl_mutex)));
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex->handle, &attributes);
    // The mutex keeps its settings after initialisation, so the attributes can go at once.
    pthread_mutexattr_destroy(&attributes);
    return mutex;
}

void destroy_mutex(zepl_mutex* mutex)
{
    if (!mutex)
        return;
    pthread_mutex_destroy(&mutex->handle);
    free(mutex);
}

int lock_mutex(zepl_mutex* mutex) { return pthread_mutex_lock(&mutex->handle) == 0; }

// Also succeeds for the thread already holding it; every successful lock needs its own unlock.
int try_lock_mutex(zepl_mutex* mutex) { return pthread_mutex_trylock(&mutex->handle) == 0; }

void unlock_mutex(zepl_mutex* mutex) { pthread_mutex_unlock(&mutex->handle); }
