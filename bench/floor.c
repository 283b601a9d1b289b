/* The floor for bench/run: nothing but the system calls the job needs. It
 * opens the image, then per track makes one read, one open without
 * truncation, one write and one close. It checks nothing and pads nothing,
 * so it is a measure, not a tool: bench/run gives it a full-size image. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char *argv[]) {
  unsigned char track[4096];
  char name[16];
  if (argc < 3)
    return 1;
  const int image = open(argv[1], O_RDONLY);
  for (int n = 0; n < 35; ++n) {
    if (read(image, track, sizeof track) != (ssize_t)sizeof track)
      return 1;
    snprintf(name, sizeof name, "%.4s%02d.p6", argv[2], n);
    const int split = open(name, O_WRONLY | O_CREAT, 0666);
    if (split < 0 || write(split, track, sizeof track) != (ssize_t)sizeof track)
      return 1;
    close(split);
  }
  return 0;
}
