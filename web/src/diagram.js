// Draws the outline the server sends for a document (see editor/outline.h)
// as nested boxes: the trigger, then the top-level steps grouped by stage,
// each block (If/Else If/Else, Do, Try/Catch, parallel branches) a box of its
// own holding its steps. Only plain elements and text nodes are made, in one
// fragment, so a document of thousands of steps redraws quickly.

function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined && text !== '') e.textContent = text;
  return e;
}

function stepBox(step) {
  const box = el('div', `step kind-${step.kind}`);
  box.dataset.line = String(step.line);
  const head = el('div', 'step-head');
  head.append(el('span', 'icon', step.icon), el('span', 'title', step.title));
  if (step.id) head.append(el('span', 'step-id', step.id));
  box.append(head);
  if (step.detail) {
    const detail = el('div', 'detail', step.detail);
    // A subflow called by sys_id is shown by name; its sys_id on hover.
    if (step.subflow_sys_id) detail.title = `sys_id ${step.subflow_sys_id}`;
    box.append(detail);
  }
  if (step.blocks) {
    const blocks = el('div', step.kind === 'parallel' ? 'blocks side-by-side' : 'blocks');
    for (const b of step.blocks) {
      const block = el('div', 'block');
      const label = el('div', 'block-label');
      label.append(el('span', 'icon', b.icon), el('span', '', b.label));
      block.append(label);
      if (b.steps.length === 0) block.append(el('div', 'empty', 'no steps'));
      else block.append(stepList(b.steps));
      blocks.append(block);
    }
    box.append(blocks);
  }
  return box;
}

function stepList(steps) {
  const list = el('div', 'steps');
  for (const s of steps) list.append(stepBox(s));
  return list;
}

// The stage of each top-level step (1-based), the first stage naming it.
function stageOfSteps(outline) {
  const stageOf = new Map();
  outline.stages.forEach((stage, i) => {
    for (const n of stage.steps) if (!stageOf.has(n)) stageOf.set(n, i);
  });
  return stageOf;
}

export function drawDiagram(container, outline) {
  const frag = document.createDocumentFragment();
  const head = el('div', 'flow-head');
  head.append(el('span', 'flow-name', outline.name || '(no name)'), el('span', 'flow-type', outline.type));
  frag.append(head);

  const trigger = el('div', 'trigger');
  if (outline.trigger) {
    trigger.dataset.line = String(outline.trigger.line);
    trigger.append(el('span', 'icon', outline.trigger.icon), el('span', 'title', 'Trigger: ' + (outline.trigger.type || '(no type)')));
    if (outline.trigger.table) trigger.append(el('span', 'detail', `[${outline.trigger.table}]`));
  } else {
    trigger.classList.add('none');
    trigger.append(el('span', 'title', outline.type === 'subflow' ? 'Subflow: started by its caller' : 'No trigger'));
  }
  frag.append(trigger);

  const stageOf = stageOfSteps(outline);
  let current = frag;
  let currentStage = -1;
  outline.steps.forEach((step, i) => {
    const stage = stageOf.has(i + 1) ? stageOf.get(i + 1) : -1;
    if (stage !== currentStage) {
      currentStage = stage;
      if (stage < 0) {
        current = frag;
      } else {
        const band = el('div', 'stage');
        band.dataset.line = String(outline.stages[stage].line);
        band.append(el('div', 'stage-label', 'Stage: ' + (outline.stages[stage].label || outline.stages[stage].value)));
        frag.append(band);
        current = band;
      }
    }
    current.append(stepBox(step));
  });
  if (outline.steps.length === 0) frag.append(el('div', 'empty', 'No steps yet'));
  container.replaceChildren(frag);
}
