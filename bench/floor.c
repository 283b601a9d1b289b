/* The floor for bench/run: nothing but the system calls the job needs. It
 * opens the image and reads its 35 tracks in one read, then per track makes
 * one open without truncation, one write and one close. It checks nothing
 * and pads nothing, so it is a measure, not a tool: bench/run gives it a
 * full-size image. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

enum { tracksize = 4096, tracks = 35 };

int main(int argc, char *argv[]) {
  static unsigned char image[tracksize * tracks];
  char name[16];
  if (argc < 3)
    return 1;
  const int fd = open(argv[1], O_RDONLY);
  if (read(fd, image, sizeof image) != (ssize_t)sizeof image)
    return 1;
  for (int n = 0; n < tracks; ++n) {
    snprintf(name, sizeof name, "%.4s%02d.p6", argv[2], n);
    const int split = open(name, O_WRONLY | O_CREAT, 0666);
    if (split < 0 ||
        write(split, image + tracksize * n, tracksize) != tracksize)
      return 1;
    close(split);
  }
  return 0;
}
