// The animated pages' frame loop: each frame draws the next colour with the page's draw(colour),
// and after a warm-up the page counts its own frames over the window the benchmark samples.
const colours = {{FRAME_COLOURS}};
let frame = 0, counted = null, started = 0;
function tick(now) {
  frame++;
  draw(colours[frame % colours.length]);
  requestAnimationFrame(tick);
}
requestAnimationFrame(tick);
setTimeout(() => {
  counted = frame; started = performance.now(); beacon("go/{{NAME}}");
  setTimeout(() => {
    beacon("raf/{{NAME}}/" + (frame - counted) + "/" + Math.round(performance.now() - started));
    next();
  }, {{WINDOW_MS}});
}, {{WARM_UP_MS}});
