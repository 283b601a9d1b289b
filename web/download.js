// Saving bytes as a file: a link to an object URL, clicked, and left in
// its box to save them again. A URL is given up only when no download can
// still be reading it: never while its link is shown, and once its link is
// gone, only after several newer ones have gone too (the browser frees the
// rest when the page is left); never as the next one is made.
//
// This module owns the links it makes; the boxes are their owners'.

// The URLs of links no longer shown that are kept alive: a person cutting
// a shelf of images saves one after another, and a browser may still be
// reading the last few.
const keptgone = 8;
const gone = [];
// The URL of the link each box shows.
const shown = new Map();

function retire(box) {
  const url = shown.get(box);
  shown.delete(box);
  if (url === undefined) return;
  gone.push(url);
  for (const old of gone.splice(0, Math.max(0, gone.length - keptgone))) URL.revokeObjectURL(old);
}

// Offers bytes as name in box: saves them, and leaves a link to save them
// again after the words done, which takes the focus, as the result of what
// was asked.
export function offer(box, bytes, name, done) {
  retire(box);
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  shown.set(box, url);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = `Save ${name} again`;
  box.replaceChildren(`${done} `, link);
  link.click();
  link.focus();
}

// Takes back the link box shows, with done (words, or nothing): what it
// saved is no longer what the page would save.
export function withdraw(box, done = '') {
  retire(box);
  box.replaceChildren(done);
}

// Whether box shows a link.
export const offered = (box) => shown.has(box);
