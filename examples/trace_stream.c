/*
 * A host's test on the simulator: the sensor streams a trace (VsnSimStreamTrace) from a CSV file
 * the test writes to a temporary folder, and every row reaches the host as a sample, in order.
 */
#define _POSIX_C_SOURCE 200112L /* nanosleep and getpid, beside C89 */

#include <stdlib.h>

#include "example_checks.h"

#if defined(_WIN32)
#include <windows.h>
static SRWLOCK g_lock = SRWLOCK_INIT;
#define LOCK() AcquireSRWLockExclusive(&g_lock)
#define UNLOCK() ReleaseSRWLockExclusive(&g_lock)
#else
#include <pthread.h>
#include <time.h>
#include <unistd.h>
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
#define LOCK() pthread_mutex_lock(&g_lock)
#define UNLOCK() pthread_mutex_unlock(&g_lock)
#endif

/* The rows, in g, exact in float so that the samples compare equal. */
static const double kRows[][3] = {{0.125, -0.125, -1.0}, {0.25, -0.25, -1.0}, {0.5, -0.5, -1.0}, {0.75, -0.75, 0.0}};
#define ROWS (sizeof kRows / sizeof kRows[0])

static const char* const kAxisChecks[3] = {"  x (millionths of g), as the row", "  y (millionths of g), as the row",
                                           "  z (millionths of g), as the row"};

/* The samples, from the stream's thread: under the lock. */
static float g_samples[ROWS + 4][3];
static int g_sample_count;

static void VSN_CALL OnSample(float x, float y, float z) {
    LOCK();
    if (g_sample_count < (int)(sizeof g_samples / sizeof g_samples[0])) {
        g_samples[g_sample_count][0] = x;
        g_samples[g_sample_count][1] = y;
        g_samples[g_sample_count][2] = z;
    }
    ++g_sample_count;
    UNLOCK();
}

static void SleepMs(unsigned ms) {
#if defined(_WIN32)
    Sleep(ms);
#else
    struct timespec pause;
    pause.tv_sec = 0;
    pause.tv_nsec = (long)ms * 1000000L;
    nanosleep(&pause, NULL);
#endif
}

/* A path in the temporary folder, of this process. */
static void TracePath(char* path, size_t size) {
#if defined(_WIN32)
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) strcpy(folder, ".\\"); /* none, or too long for folder */
    sprintf(path, "%.*svsn_trace_stream_%lu.csv", (int)(size - 40), folder, (unsigned long)GetCurrentProcessId());
#else
    const char* folder = getenv("TMPDIR");
    if (folder == NULL || folder[0] == '\0') folder = "/tmp";
    sprintf(path, "%.*s/vsn_trace_stream_%lu.csv", (int)(size - 40), folder, (unsigned long)getpid());
#endif
}

int main(void) {
    char path[512];
    FILE* trace;
    size_t row;
    int axis, waited;
    int32_t id;

    TracePath(path, sizeof path);
    trace = fopen(path, "w");
    CheckInt("the trace file opens", trace != NULL, 1);
    if (trace == NULL) return Finish("trace stream");
    fprintf(trace, "x,y,z\n");
    for (row = 0; row < ROWS; ++row) fprintf(trace, "%g,%g,%g\n", kRows[row][0], kRows[row][1], kRows[row][2]);
    fclose(trace);
    printf("trace: %s\n", path);

    id = SetUpHost(OnSample, 1);
    CheckInt("VsnSimStreamTrace", VsnSimStreamTrace(id, path, 0), 1);
    /* Ends one interval after the last row; a generous limit against a hang. */
    for (waited = 0; VsnSimIsStreaming(id) && waited < 60000; waited += 10) SleepMs(10);
    CheckInt("the stream ended", VsnSimIsStreaming(id), 0);
    VsnSimStopStream(id); /* joins the stream's thread, which an ended stream keeps until then */
    remove(path);

    LOCK();
    CheckInt("samples", g_sample_count, (long)ROWS);
    for (row = 0; row < ROWS && row < (size_t)g_sample_count; ++row) {
        printf("sample %u:\n", (unsigned)row + 1);
        for (axis = 0; axis < 3; ++axis) {
            CheckInt(kAxisChecks[axis], (long)(g_samples[row][axis] * 1000000.0f),
                     (long)(kRows[row][axis] * 1000000.0));
        }
    }
    UNLOCK();
    CheckInt("VsnSimReportsDelivered", (long)VsnSimReportsDelivered(id), (long)ROWS);
    CheckInt("\"Cannot\" lines", LogCount("Cannot ", ""), 0);
    return Finish("trace stream");
}
