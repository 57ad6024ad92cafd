// Shared by the benchmark's pages; bench/run fills in the fields in double braces as it serves them.
function beacon(what) {
  new Image().src = "{{BEACON}}" + what + "?" + Date.now() + Math.random();
}
// The benchmark says when to go on, and where.
function next() {
  fetch("{{NEXT}}", {cache: "no-store"}).then(r => r.text()).then(url => { location.href = url; });
}
