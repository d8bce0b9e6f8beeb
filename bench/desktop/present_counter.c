// Preloaded into an SDL 2 program (LD_PRELOAD) to measure it from outside the same way for any
// program: every SDL_RenderPresent and SDL_GL_SwapWindow is counted and passed on. At exit it
// appends one line to the file named by PRESENT_COUNTER_OUT (standard error without it):
//   first_present_s F presents N seconds S last_present_s L fps R cpu_percent C max_rss_mb M
// F: seconds from the program's start to its first present; S: seconds from the first present
// to the end; L: seconds from the first present to the last; R: presents per second over S; C: CPU time (user + system, all threads) over S,
// in percent of one core; M: the peak resident memory of the whole run.
// With PRESENT_COUNTER_SECONDS=T the program is ended T seconds after its first present, so
// that programs that run until a player quits run for a set time.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static double start_s = -1, first_s = -1, last_s = -1, cpu_at_first = 0, limit_s = 0;
static unsigned long count = 0;
static int reported = 0;

static double now_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double cpu_s(void) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_utime.tv_sec + (double)u.ru_utime.tv_usec * 1e-6 + (double)u.ru_stime.tv_sec +
           (double)u.ru_stime.tv_usec * 1e-6;
}

// Also called from the timer's signal: no stdio, only a formatted buffer and write().
static void report(void) {
    if (reported) return;
    reported = 1;
    double end = now_s(), cpu = cpu_s();
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    double span = count ? end - first_s : 0.0;
    char line[256];
    int n = snprintf(line, sizeof line,
                     "first_present_s %.4f presents %lu seconds %.3f last_present_s %.3f fps %.2f cpu_percent %.2f "
                     "max_rss_mb %.1f\n",
                     count ? first_s - start_s : -1.0, count, span, count ? last_s - first_s : 0.0,
                     span > 0 ? (double)count / span : 0.0,
                     span > 0 ? 100.0 * (cpu - cpu_at_first) / span : 0.0, (double)u.ru_maxrss / 1024.0);
    const char* path = getenv("PRESENT_COUNTER_OUT");
    int fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND, 0644) : 2;
    if (fd < 0 || n <= 0) return;
    ssize_t w = write(fd, line, (size_t)n);
    (void)w;
    if (fd != 2) close(fd);
}

static void on_timer(int sig) {
    (void)sig;
    report();
    _exit(0);
}

__attribute__((constructor)) static void on_load(void) {
    start_s = now_s();
    const char* t = getenv("PRESENT_COUNTER_SECONDS");
    limit_s = t ? atof(t) : 0.0;
}

static void counted(void) {
    last_s = now_s();
    if (count++ > 0) return;
    first_s = last_s;
    cpu_at_first = cpu_s();
    if (limit_s > 0) {
        signal(SIGALRM, on_timer);
        struct itimerval it = {{0, 0}, {(time_t)limit_s, (suseconds_t)((limit_s - (double)(time_t)limit_s) * 1e6)}};
        setitimer(ITIMER_REAL, &it, NULL);
    }
}

void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*) = NULL;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    counted();
    if (real) real(renderer);
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*) = NULL;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    counted();
    if (real) real(window);
}

__attribute__((destructor)) static void on_unload(void) { report(); }
