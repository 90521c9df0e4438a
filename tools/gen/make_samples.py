#!/usr/bin/env python3
"""Builds the sample instance (samples/instance/) from readable sources.

The rows below and the value files in samples/values-src/ are the readable
source; stored step values are written as ServiceNow keeps them: Base64 of
gzip of JSON. Run from the repository root: python3 tools/gen/make_samples.py
"""
import base64
import gzip
import io
import json
import os

SRC = 'samples/values-src'
OUT = 'samples/instance'

def compressed(name, wrap=76, members=1):
    """Base64 of gzip of the JSON file; wrapped lines and several gzip members
    where asked, as instances sometimes store them."""
    text = json.dumps(json.load(open(os.path.join(SRC, name))), ensure_ascii=False).encode()
    parts = [text] if members == 1 else [text[:len(text) // 2], text[len(text) // 2:]]
    raw = b''
    for p in parts:
        buf = io.BytesIO()
        with gzip.GzipFile(fileobj=buf, mode='wb', mtime=0) as g:
            g.write(p)
        raw += buf.getvalue()
    b64 = base64.b64encode(raw).decode()
    if wrap:
        b64 = '\n'.join(b64[i:i + wrap] for i in range(0, len(b64), wrap))
    return b64

def ref(value, display):
    return {'value': value, 'display_value': display}

# Flows and snapshots.
FLOW1 = '5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60'
FLOW1_LATEST = '7a1b2c3d4e5f60718293a4b5c6d7e8f9'
FLOW1_MASTER = '8b2c3d4e5f60718293a4b5c6d7e8f90a'
FLOW2 = '3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b'
FLOW2_LATEST = '4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c'
# A draft flow, never published: its steps are its own records, not a
# snapshot's, so --update can change them (the README's walkthrough).
FLOW3 = '6a7b8c9d0e1f2a3b4c5d6e7f8a9b0c1d'
SCOPE = ref('a1b2c3d4e5f60718293a4b5c6d7e8f90', 'Incident Automation')
GLOBAL = ref('global', 'Global')

# Step ui ids of flow 1.
A1 = '4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b13'   # Look Up Record
L2 = '1e2d3c4b-5a69-4788-9a0b-c1d2e3f4a5b6'   # If
A3 = '2f3e4d5c-6b7a-4899-8a1b-d2e3f4a5b6c7'   # Update Record
S4 = '3a4b5c6d-7e8f-4091-a2b3-c4d5e6f7a8b9'   # subflow call
L5 = '4c5d6e7f-8091-4a2b-b3c4-d5e6f7a8b9c0'   # Else If
A6 = '5d6e7f80-91a2-4b3c-84d5-e6f7a8b9c0d1'   # Log
L7 = '6e7f8091-a2b3-4c4d-95e6-f7a8b9c0d1e2'   # Else
A8 = '7f8091a2-b3c4-4d5e-a6f7-a8b9c0d1e2f3'   # Send Email
L9 = '8091a2b3-c4d5-4e6f-b7a8-b9c0d1e2f3a4'   # For Each
A10 = 'a7c3e1d9-2b4f-4c6a-8e0d-1f3b5d7e9a02'  # Create Task
L11 = '91a2b3c4-d5e6-4f70-88b9-c0d1e2f3a4b5'  # Try
A12 = 'a2b3c4d5-e6f7-4081-99c0-d1e2f3a4b5c6'  # Ask For Approval
L13 = 'b3c4d5e6-f708-4192-aad1-e2f3a4b5c6d7'  # Catch
A14 = 'c4d5e6f7-0819-42a3-bbe2-f3a4b5c6d7e8'  # Log (in Catch)
L15 = 'd5e6f708-192a-43b4-8cf3-a4b5c6d7e8f9'  # Do the following in Parallel
L16 = 'e6f70819-2a3b-44c5-9d04-b5c6d7e8f9a0'  # Parallel Branch
A17 = 'f708192a-3b4c-45d6-ae15-c6d7e8f9a0b1'  # Update Record (work note)
L18 = '08192a3b-4c5d-46e7-bf26-d7e8f9a0b1c2'  # Parallel Branch
A19 = '192a3b4c-5d6e-47f8-8037-e8f9a0b1c2d3'  # Send Notification
GONE = '2a3b4c5d-6e7f-4809-9148-f9a0b1c2d3e4'  # a parent block that was not fetched
A20 = '3b4c5d6e-7f80-491a-a259-0a1b2c3d4e5f'  # Log under the missing block
L21 = '4c5d6e7f-8091-4a2b-b36a-1b2c3d4e5f60'  # End
# Step ui ids of flow 2.
B1 = '0c9e7a55-3f1d-4b2e-a8c4-6d2f0e1b3a77'   # Look Up Records
B2 = '1d0f8b66-4a2e-4c3f-b9d5-7e3a1f2c4b88'   # Set Flow Variables
B3 = '2e1a9c77-5b3f-4d4a-8ae6-8f4b2a3d5c99'   # Send Notification
B4 = '3f2bad88-6c4a-4e5b-9bf7-9a5c3b4e6daa'   # Assign Subflow Outputs
# Step ui ids of flow 3.
C1 = '5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d'   # Look Up Record
C2 = '6b7c8d9e-0f1a-4b2c-9d3e-4f5a6b7c8d9e'   # Log

# Action type definitions.
AT = {
    'lookup': ('e7a1c3b5d9f24e6a8b0c2d4e6f8a0b1c', 'Look Up Record', 'lookup_record', 'Record'),
    'update': ('f8b2d4c6e0a35f7b9c1d3e5f7a9b1c2d', 'Update Record', 'update_record', 'Record'),
    'log': ('a9c3e5d7f1b46a8c0d2e4f6a8b0c2d3e', 'Log', 'log', 'Utilities'),
    'email': ('b0d4f6e8a2c57b9d1e3f5a7b9c1d3e4f', 'Send Email', 'send_email', 'Communication'),
    'task': ('c1e5a7f9b3d68c0e2f4a6b8c0d2e4f5a', 'Create Task', 'create_task', 'Task'),
    'approval': ('d2f6b8a0c4e79d1f3a5b7c9d1e3f5a6b', 'Ask For Approval', 'ask_for_approval', 'Approvals'),
    'notify': ('e3a7c9b1d5f80e2a4b6c8d0e2f4a6b7c', 'Send Notification', 'send_notification', 'Communication'),
    'lookups': ('f4b8d0c2e6a91f3b5c7d9e1f3a5b7c8d', 'Look Up Records', 'lookup_records', 'Record'),
}

# Flow-logic definitions as ServiceNow ships them.
LOGIC = {
    'If': 'af4e1945c3e232002841b63b12d3ae3e',
    'Else If': '666e5545c3e232002841b63b12d3ae99',
    'Else': '1f781bf3c32232002841b63b12d3aee6',
    'For Each': '098e1dc5c3e232002841b63b12d3ae33',
    'Try': '07223332de022010ec58424b73829721',
    'Catch': '35d60003e6022010a5e40cdd1254dd21',
    'Do the following in Parallel': '5d31e5dedfe50300b61ecae83df26326',
    'Parallel Branch': 'a1168de173311300b61e66476bf6a7d0',
    'End': 'd176605ea76103004f27b0d2187901c7',
    'Set Flow Variables': '4f787d1e0f9b0010ecf0cc52ff767ea0',
    'Assign Subflow Outputs': 'df4e1945c3e232002841b63b12d3ae3e',
    'Top Level Try': 'e9060aa2c3013010ace8b740ad40dd51',
}

TRIGGER = 'Created or Updated_1'

def pill(name, label, type_, **extra):
    p = {'name': name, 'label': label, 'type': type_}
    p.update(extra)
    return p

LABEL_CACHE_1 = [
    pill(TRIGGER + '.current', 'Trigger - Record Created or Updated➛Incident Record', 'reference',
         reference='incident', reference_display='Incident', base_type='reference',
         attributes={'visible_in_ui': 'true'}),
    pill(TRIGGER + '.current.number', 'Trigger - Record Created or Updated➛Incident Record➛Number',
         'string', parent_table_name='incident', column_name='number', base_type='string',
         usedInstances={S4: ['message']}),
    pill(TRIGGER + '.current.priority', 'Trigger - Record Created or Updated➛Incident Record➛Priority',
         'choice', parent_table_name='incident', column_name='priority', base_type='integer',
         choices=[
             {'label': '1 - Critical', 'value': '1', 'order': 100, 'selected': False, 'used': True},
             {'label': '2 - High', 'value': '2', 'order': 200},
             {'label': '3 - Moderate', 'value': '3', 'order': 300.5, 'rawLabel': '3 - Moderate'},
         ],
         usedInstances={L2: ['condition'], L5: ['condition']}),
    pill(TRIGGER + '.current.short_description',
         'Trigger - Record Created or Updated➛Incident Record➛Short description', 'string',
         parent_table_name='task', column_name='short_description',
         usedInstances={A6: ['log_message'], A10: ['values']}),
    pill(TRIGGER + '.current.assignment_group',
         'Trigger - Record Created or Updated➛Incident Record➛Assignment group', 'reference',
         reference='sys_user_group', reference_display='Group', parent_table_name='task',
         column_name='assignment_group', usedInstances={A1: ['conditions']}),
    pill(TRIGGER + '.current.caller_id.email',
         'Trigger - Record Created or Updated➛Incident Record➛Caller➛Email', 'email',
         parent_table_name='sys_user', column_name='email', usedInstances={A8: ['to']},
         attributes={'catalogType': 'email', 'catalogTypeLabel': 'Email'}),
    pill(TRIGGER + '.table_name', 'Trigger - Record Created or Updated➛Table Name', 'table_name'),
    pill(A1 + '.Record', '1 - Look Up Record➛Group Record', 'reference', reference='sys_user_group',
         reference_display='Group', base_type='reference',
         usedInstances={L9: ['items'], A10: ['values']}),
    pill(A1 + '.Record.manager', '1 - Look Up Record➛Group Record➛Manager', 'reference',
         reference='sys_user', reference_display='User', parent_table_name='sys_user_group',
         column_name='manager', usedInstances={A3: ['values'], A12: ['approval_conditions']}),
    pill(A1 + '.status', '1 - Look Up Record➛Status', 'choice', base_type='string',
         choices=[{'label': 'Success', 'value': '0'}, {'label': 'Error', 'value': '1', 'missing': True}]),
    pill(L9 + '.item', '9 - For Each➛Group Record', 'reference', reference='sys_user_group',
         reference_display='Group'),
    pill(A10 + '.Task', '10 - Create Task➛Incident Task Record', 'reference', reference='incident_task',
         reference_display='Incident Task', usedInstances={A17: ['record']}),
    pill(A12 + '.approval_state', '12 - Ask For Approval➛Approval State', 'choice',
         choices=[{'label': 'Approved', 'value': 'approved'}, {'label': 'Rejected', 'value': 'rejected'}]),
    pill(A12 + '.__action_status__', '12 - Ask For Approval➛Action Status', 'object',
         attributes={'visible_in_ui': 'false'}),
    pill('flow_variable.escalation_count', 'Flow Variables➛Escalation Count', 'integer',
         usedInstances={A20: ['log_message']}),
    pill('flow_variable.escalation_note', 'Flow Variables➛Escalation Note', 'string'),
]

LABEL_CACHE_2 = [
    pill('subflow.incident', 'Subflow Inputs➛Incident', 'reference', reference='incident',
         reference_display='Incident', usedInstances={B3: ['record']}),
    pill('subflow.urgency', 'Subflow Inputs➛Urgency', 'choice', usedInstances={B1: ['conditions']}),
    pill('subflow.message', 'Subflow Inputs➛Message', 'string', usedInstances={B3: ['body']}),
    pill(B1 + '.Records', '1 - Look Up Records➛User Records', 'array.object',
         attributes={'child_label': 'User', 'child_name': 'user', 'child_type': 'reference',
                     'child_type_label': 'Reference', 'child_uiUniqueId': 'c0ffee00-1111-4222-8333-944455556666'},
         usedInstances={B2: ['recipients']}),
    pill(B1 + '.Count', '1 - Look Up Records➛Count', 'integer', usedInstances={B4: ['notification_count']}),
    pill(B3 + '.__dont_treat_as_error__', '3 - Send Notification➛Do not treat as error', 'boolean'),
    pill('flow_variable.recipients', 'Flow Variables➛Recipients', 'string', usedInstances={B3: ['recipients']}),
]

def flow_row(sys_id, name, type_, latest, master, label_cache, description, **extra):
    row = {
        'sys_id': sys_id, 'name': name, 'internal_name': name.lower().replace(' ', '_'),
        'type': ref(type_, type_.capitalize()), 'status': ref('published', 'Published'),
        'description': description, 'run_as': ref('system', 'System User'),
        'active': ref('true', 'true'), 'flow_priority': ref('MEDIUM', 'Medium'),
        'access': ref('public', 'All application scopes'), 'label_cache': label_cache,
        'latest_snapshot': ref(latest, name), 'master_snapshot': ref(master, name) if master else '',
        'remote_trigger_id': '', 'category': ref('custom', 'Custom'), 'sys_scope': SCOPE,
        'sys_package': ref(SCOPE['value'], 'Incident Automation'),
        'callable_by_client_api': ref('false', 'false'), 'sc_callable': ref('false', 'false'),
        'copied_from': '', 'copied_from_name': '',
        'sys_created_by': 'flow.admin', 'sys_created_on': ref('2026-01-12 09:14:03', '01/12/2026 10:14:03'),
        'sys_updated_by': 'flow.admin', 'sys_updated_on': ref('2026-03-02 16:45:51', '03/02/2026 17:45:51'),
        'run_with_roles': '', 'attributes': '', 'sys_name': name,
    }
    row.update(extra)
    return row

def action(sys_id, flow, ui, order, at, parent='', values='', action_inputs='', comment='',
           compiled='', name=None):
    at_id, at_name, _, _ = AT[at]
    return {
        'sys_id': sys_id, 'flow': ref(flow, ''), 'name': name if name is not None else at_name,
        'ui_id': ui, 'order': order, 'action_type': ref(at_id, at_name),
        'action_type_parent': ref(at_id, at_name), 'parent_ui_id': parent, 'comment': comment,
        'compiled_snapshot': compiled, 'sys_scope': SCOPE, 'sys_class_name': 'sys_hub_action_instance_v2',
        'action_inputs': action_inputs, 'display_text': '', 'attributes': '', 'values': values,
    }

def logic(sys_id, flow, ui, order, kind, parent='', values='', connected='', comment='',
          condition_label='', label='', display=True):
    d = LOGIC[kind]
    return {
        'sys_id': sys_id, 'flow': ref(flow, ''), 'ui_id': ui, 'order': order, 'parent_ui_id': parent,
        'name': kind, 'sys_class_name': 'sys_hub_flow_logic_instance_v2', 'internal_name': '',
        'comment': comment, 'connected_to': connected, 'sys_scope': SCOPE, 'type': '',
        'logic_type': '', 'condition_label': condition_label, 'label': label, 'attributes': '',
        'display_text': '', 'action_type': '', 'description': '',
        'definition': '', 'logic_definition': ref(d, kind if display else ''), 'block': '',
        'values': values, 'sys_name': '', 'active': ref('true', 'true'),
    }

def sid(n):
    return '%032x' % (0x6c0ffee0000000000000000000000000 + n)

def variable(sys_id, model, element, label, type_, type_label, order, **extra):
    row = {
        'sys_id': sys_id, 'model_id': ref(model, ''), 'model_table': 'sys_hub_flow',
        'element': element, 'name': element, 'label': label, 'column_label': label,
        'internal_type': ref(type_, type_label), 'mandatory': ref('false', 'false'),
        'order': str(order), 'max_length': '40', 'reference': '', 'reference_qual_condition': '',
        'choice': '0', 'choice_table': '', 'dependent': '', 'dependent_on_field': '',
        'default_value': '', 'use_dynamic_default': 'false', 'dynamic_default_value': '',
        'array': 'false', 'comments': '', 'help': '', 'hint': '', 'attributes': '',
        'virtual_type': '', 'active': 'true', 'read_only': 'false',
    }
    row.update(extra)
    return row

tables = {}

tables['sys_hub_flow'] = [
    flow_row(FLOW1, 'Incident Escalation', 'flow', FLOW1_LATEST, FLOW1_MASTER, '',
             '<p>Escalates critical incidents &amp; notifies the on-call team.</p>\n<p>Owner: '
             '<b>Service Desk</b> &ndash; see KB0012345 </p> ',
             attributes='run_in_background=true, show_in_catalog,=odd,retries=3=max'),
    flow_row(FLOW2, 'Notify On-Call Team', 'subflow', FLOW2_LATEST, '', json.dumps(LABEL_CACHE_2, ensure_ascii=False),
             'Looks up the on-call users for an incident and notifies them.',
             callable_by_client_api=ref('true', 'true'), flow_priority=ref('HIGH', 'High')),
    flow_row(FLOW3, 'Incident Triage', 'flow', '', '', '', 'Finds the service desk for a new incident.',
             status=ref('draft', 'Draft'), active=ref('false', 'false'), latest_snapshot='',
             sys_updated_on=ref('2026-02-20 08:30:00', '02/20/2026 09:30:00')),
]

tables['sys_hub_flow_snapshot'] = [
    {'sys_id': FLOW1_LATEST, 'name': 'Incident Escalation', 'parent_flow': ref(FLOW1, 'Incident Escalation'),
     'master': ref('false', 'false'), 'version': '7', 'label_cache': json.dumps(LABEL_CACHE_1, ensure_ascii=False),
     'status': ref('published', 'Published'), 'type': ref('flow', 'Flow'), 'sys_scope': SCOPE},
    {'sys_id': FLOW2_LATEST, 'name': 'Notify On-Call Team', 'parent_flow': ref(FLOW2, 'Notify On-Call Team'),
     'master': ref('false', 'false'), 'version': '3', 'label_cache': '', 'sys_scope': SCOPE},
]

tables['sys_hub_trigger_instance'] = [
    {'sys_id': '9c3d4e5f60718293a4b5c6d7e8f90a1b', 'flow': ref(FLOW1, 'Incident Escalation'),
     'name': 'Incident Created or Updated', 'trigger_type': 'record_create_or_update',
     'trigger_definition': ref('c3f1a5e7b9d24f6a8c0e2a4c6e8a0c2e', ''),
     'table': ref('incident', 'Incident'), 'conditions': 'active=true^priorityIN1,2^EQ',
     'comment': 'Runs for active P1 and P2 incidents', 'trigger_inputs': '', 'trigger_outputs': '',
     'sys_scope': SCOPE},
    {'sys_id': 'ad4e5f60718293a4b5c6d7e8f90a1b2c', 'flow': ref(FLOW3, 'Incident Triage'),
     'name': 'Incident Created', 'trigger_type': 'record_create',
     'trigger_definition': ref('798916a0c31322002841b63b12d3ae7c', ''),
     'table': ref('incident', 'Incident'), 'conditions': 'active=true^EQ',
     'comment': '', 'trigger_inputs': '', 'trigger_outputs': '', 'sys_scope': SCOPE},
]

V1 = FLOW1_LATEST
tables['sys_hub_action_instance_v2'] = [
    action(sid(1), V1, A1, '1', 'lookup', values=compressed('lookup_group.json'),
           comment='Find the assignment group', compiled='5b6c7d8e9f0a1b2c3d4e5f60718293a4'),
    action(sid(3), V1, A3, '3', 'update', parent=L2, values=compressed('update_incident.json', wrap=64, members=2)),
    action(sid(6), V1, A6, '6', 'log', parent=L5),
    action(sid(8), V1, A8, '8', 'email', parent=L7),
    action(sid(10), FLOW1, A10, '10', 'task', parent=L9, values='',
           action_inputs=compressed('create_task.json', wrap=0)),
    action(sid(12), V1, A12, '12', 'approval', parent=L11, values=compressed('approval.json')),
    action(sid(17), V1, A17, '16➛1', 'update', parent=L16, values=compressed('worknote.json')),
    action(sid(19), V1, A19, '18➛1', 'notify', parent=L18, values='bm90IGd6aXAgZGF0YQ=='),
    action(sid(20), V1, A20, '20', 'log', parent=GONE, values=compressed('orphan_log.json')),
    # Flow 2.
    action(sid(101), FLOW2_LATEST, B1, '1', 'lookups', values=compressed('lookup_oncall.json')),
    action(sid(103), FLOW2_LATEST, B3, '3', 'notify', values=compressed('notify_oncall.json')),
    # Flow 3: the flow's own records.
    action(sid(801), FLOW3, C1, '1', 'lookup', values=compressed('triage_lookup.json')),
    action(sid(802), FLOW3, C2, '2', 'log', values=compressed('triage_log.json')),
]
tables['sys_hub_action_instance'] = [
    # The older generation still holds the first step (a duplicate of the _v2 row)
    # and one step that only exists here.
    action(sid(201), FLOW1, A1, '1', 'lookup', name='Look Up Record (legacy row)'),
    action(sid(14), FLOW1, A14, '14', 'log', parent=L13, values=compressed('catch_log.json')),
]

tables['sys_hub_flow_logic_instance_v2'] = [
    logic(sid(2), V1, L2, '2', 'If', values=compressed('if_critical.json'), condition_label='Priority is Critical'),
    logic(sid(5), V1, L5, '5', 'Else If', connected=L2, condition_label='Priority is High'),
    logic(sid(7), V1, L7, '7', 'Else', connected=L2),
    logic(sid(9), V1, L9, '9', 'For Each', values=compressed('foreach_items.json'), display=False),
    logic(sid(11), V1, L11, '11', 'Try', comment='Approval may time out'),
    logic(sid(13), V1, L13, '13', 'Catch', connected=L11),
    logic(sid(15), V1, L15, '15', 'Do the following in Parallel', label='Escalate in parallel'),
    logic(sid(16), V1, L16, '16', 'Parallel Branch', parent=L15),
    logic(sid(18), V1, L18, '18', 'Parallel Branch', parent=L15),
    logic(sid(21), V1, L21, '21', 'End'),
    # Flow 2.
    logic(sid(102), FLOW2_LATEST, B2, '2', 'Set Flow Variables', values=compressed('set_recipients.json')),
    logic(sid(104), FLOW2_LATEST, B4, '4', 'Assign Subflow Outputs', values=compressed('assign_outputs.json')),
]
tables['sys_hub_flow_logic'] = [
    logic(sid(202), FLOW1, L2, '2', 'If', condition_label='Priority is Critical (legacy row)'),
]

tables['sys_hub_sub_flow_instance_v2'] = [
    {'sys_id': sid(4), 'flow': ref(V1, ''), 'name': 'Notify On-Call Team', 'subflow': ref(FLOW2, 'Notify On-Call Team'),
     'order': '4', 'parent_ui_id': L2, 'ui_id': S4, 'comment': 'Page the on-call engineers',
     'sys_scope': SCOPE, 'inputs': '', 'subflow_instance_inputs': '', 'attributes': '',
     'subflow_inputs': compressed('notify_subflow_inputs.json'), 'wait_for_completion': ref('true', 'true')},
]
# There is no older sys_hub_sub_flow_instance table on this instance: it answers 404.

tables['sys_hub_flow_variable'] = [
    variable(sid(301), FLOW1, 'escalation_count', 'Escalation Count', 'integer', 'Integer', 100),
    variable(sid(302), FLOW1, 'escalation_note', 'Escalation Note', 'string', 'String', 200, max_length='4000'),
    # The same variable again from the snapshot, read after the flow's own row
    # (same order): the first row of an element wins.
    variable(sid(303), FLOW1_LATEST, 'escalation_count', 'Escalation Count (snapshot copy)', 'integer', 'Integer', 100),
    variable(sid(304), FLOW2, 'recipients', 'Recipients', 'string', 'String', 100),
]
tables['sys_hub_flow_input'] = [
    variable(sid(401), FLOW2, 'incident', 'Incident', 'reference', 'Reference', 1, mandatory=ref('true', 'true'),
             reference=ref('incident', 'Incident'), reference_qual_condition='active=true'),
    variable(sid(402), FLOW2, 'urgency', 'Urgency', 'choice', 'Choice', 2, choice='3', default_value='2'),
    variable(sid(403), FLOW2, 'message', 'Message', 'string', 'String', 3, max_length='abc',
             hint='Shown in the notification body', attributes='max_length=4000,html=false'),
]
tables['sys_hub_flow_output'] = [
    variable(sid(501), FLOW2, 'notified', 'Notified', 'boolean', 'True/False', 1,
             internal_link=ref('', '')),
    variable(sid(502), FLOW2, 'notification_count', 'Notification Count', 'integer', 'Integer', 2),
]

tables['sys_hub_action_type_definition'] = [
    {'sys_id': v[0], 'name': v[1], 'internal_name': v[2], 'sys_name': v[1], 'state': ref('published', 'Published'),
     'active': ref('true', 'true'), 'system_level': ref('true' if k != 'task' else 'false', ''),
     'access': ref('public', 'All application scopes'),
     'description': '<p>%s action.</p>' % v[1], 'label_cache': '', 'category': ref(v[3].lower(), v[3]),
     'type': ref('action', 'Action'), 'ih_action': ref('true' if k == 'notify' else 'false', ''),
     'callable_by_client_api': 'false', 'pre_compiled': 'true', 'compiler_build': '', 'latest_snapshot': '',
     'master_snapshot': '', 'sys_scope': GLOBAL, 'sys_package': ref('global', 'Global'), 'sys_policy': ''}
    for k, v in AT.items() if k != 'email'  # Send Email's definition is not readable here
]

tables['sys_hub_flow_logic_definition'] = [
    {'sys_id': d, 'name': n, 'internal_name': n.lower().replace(' ', '_'), 'sys_name': n, 'description': '',
     'type': 'flow_logic', 'category': 'flow_logic', 'active': 'true', 'sys_scope': GLOBAL,
     'sys_class_name': 'sys_hub_flow_logic_definition'}
    for n, d in LOGIC.items()
]

# The trigger definitions, so that a trigger instance written through the
# Table API (by --create) shows its definition's name as the instance would.
TRIGGER_DEFINITIONS = [
    ('798916a0c31322002841b63b12d3ae7c', 'Record Created', 'record_create'),
    ('bb695e60c31322002841b63b12d3aea5', 'Record Updated', 'record_update'),
    ('a45d9180c32222002841b63b12d3aea7', 'Record Created or Updated', 'record_create_or_update'),
    ('89142dc0c32222002841b63b12d3ae8a', 'Daily', 'daily'),
    ('2ca52504c32222002841b63b12d3ae4a', 'Monthly', 'monthly'),
    ('cf352104c32222002841b63b12d3ae1f', 'Weekly', 'weekly'),
    ('f63f0d94c32222002841b63b12d3aeed', 'Repeat', 'repeat'),
    ('0a76e504c32222002841b63b12d3aeac', 'Run Once', 'run_once'),
    ('c43a1011c36813002841b63b12d3ae15', 'Service Catalog', 'service_catalog'),
    ('6f0180400b320300f4eb8bf637673ad4', 'Inbound Email', 'email'),
    ('9bdb2c0483331210730e5b43c22bc071', 'Knowledge Management', 'knowledge_management'),
    ('778cf3bf37232110aba6473174924b7c', 'Remote Table Query', 'remote_table_query'),
    ('f5ce00a873723300d70877186bf6a759', 'SLA Task', 'sla_task'),
]
tables['sys_hub_trigger_definition'] = [
    {'sys_id': d, 'name': n, 'internal_name': k, 'sys_scope': GLOBAL} for d, n, k in TRIGGER_DEFINITIONS
]

def action_input(n, model, element, label, type_, type_label, order, **extra):
    row = {'sys_id': sid(600 + n), 'model_id': ref(model, ''), 'model_table': 'sys_hub_action_type_definition',
           'element': element, 'name': element, 'label': label, 'internal_type': ref(type_, type_label),
           'reference': '', 'default_value': '', 'mandatory': 'false', 'order': str(order),
           'max_length': '', 'attributes': ''}
    row.update(extra)
    return row

tables['sys_hub_action_input'] = [
    action_input(1, AT['lookup'][0], 'conditions', 'Conditions', 'conditions', 'Conditions', 200, mandatory='true'),
    action_input(2, AT['lookup'][0], 'table', 'Table', 'table_name', 'Table Name', 100, mandatory='true'),
    action_input(3, AT['update'][0], 'record', 'Record', 'document_id', 'Document ID', 100, mandatory='true'),
    action_input(4, AT['update'][0], 'table_name', 'Table', 'table_name', 'Table Name', 200),
    action_input(5, AT['update'][0], 'values', 'Fields', 'glide_list', 'List', 300),
    action_input(6, AT['log'][0], 'log_level', 'Level', 'choice', 'Choice', 100, default_value='info'),
    action_input(7, AT['log'][0], 'log_message', 'Message', 'string', 'String', 200),
    action_input(8, AT['approval'][0], 'record', 'Record', 'document_id', 'Document ID', 100),
    action_input(9, AT['approval'][0], 'approval_conditions', 'Rules', 'approval_rules', 'Approval Rules', 200),
    action_input(10, AT['notify'][0], 'record', 'Record', 'document_id', 'Document ID', 100),
    action_input(11, AT['notify'][0], 'notification', 'Notification', 'reference', 'Reference', 200,
                 reference=ref('sysevent_email_action', 'Notification')),
]
tables['sys_hub_action_output'] = [
    {'sys_id': sid(701), 'model_id': ref(AT['lookup'][0], ''), 'model_table': 'sys_hub_action_type_definition',
     'element': 'Record', 'name': 'Record', 'label': 'Record', 'internal_type': ref('document_id', 'Document ID'),
     'reference': '', 'order': '100', 'internal_link': '', 'attributes': ''},
]

processflow = {
    FLOW1: {'result': {'data': {
        'id': FLOW1, 'name': 'Incident Escalation',
        'actionInstances': [
            {'id': sid(6), 'uiUniqueIdentifier': A6, 'name': 'Log', 'order': '6', 'inputs': [
                {'name': 'log_level', 'value': 'warn', 'displayValue': 'Warning', 'label': 'Level',
                 'internalType': 'choice', 'mandatory': True, 'order': 100,
                 'parameter': {'label': 'Level', 'name': 'log_level', 'type': 'choice', 'type_label': 'Choice',
                               'mandatory': True, 'reference': ''}},
                {'name': 'log_message', 'value': 'High priority incident: {{Created or Updated_1.current.short_description}}',
                 'displayValue': '', 'label': 'Message', 'internalType': 'string', 'scriptActive': False,
                 'script': 'gs.info("not active")', 'order': 200, 'parameter': {}},
            ]},
            # The stored values of this step win over the processflow ones.
            {'id': sid(1), 'uiUniqueIdentifier': A1, 'name': 'Look Up Record', 'order': '1', 'inputs': [
                {'name': 'table', 'value': 'sys_user', 'displayValue': 'User', 'order': 1}]},
            {'id': sid(8), 'uiUniqueIdentifier': A8, 'name': 'Send Email', 'order': '8', 'inputs': [
                {'name': 'to', 'value': '{{Created or Updated_1.current.caller_id.email}}', 'displayValue': '',
                 'label': 'To', 'internalType': 'string', 'order': 1},
                {'name': 'subject', 'value': 'Your incident is being escalated', 'label': 'Subject',
                 'internalType': 'string', 'order': 2},
                {'name': 'body', 'value': '', 'label': 'Body', 'internalType': 'html', 'scriptActive': True,
                 'script': "return 'Dear ' + fd_data.trigger.current.caller_id.first_name + ',';", 'order': 3},
            ]},
        ],
        'flowLogicInstances': [
            {'id': sid(5), 'uiUniqueIdentifier': L5, 'name': 'Else If', 'order': '5', 'inputs': [
                {'name': 'condition', 'value': '{{Created or Updated_1.current.priority}}=2', 'displayValue': 'Priority is 2 - High',
                 'label': 'Condition', 'internalType': 'conditions', 'order': 1, 'script': None}]},
        ],
        'subFlowInstances': [],
        'triggerInstances': [
            {'id': '9c3d4e5f60718293a4b5c6d7e8f90a1b', 'name': 'Incident Created or Updated',
             'type': 'record_create_or_update', 'triggerType': 'record', 'triggerDefinitionId': 'c3f1a5e7b9d24f6a8c0e2a4c6e8a0c2e',
             'flowSysId': FLOW1, 'comment': '', 'inputs': [
                 {'name': 'table', 'value': 'incident', 'displayValue': 'Incident'},
                 {'name': 'condition', 'value': 'active=true^priorityIN1,2^EQ'}]},
        ],
        # A stage names the order number of the step it starts at, as instances
        # store it: step orders count from 1 (Look Up Record is 1, For Each 9).
        'stages': {
            'resolution': {'id': 'st-resolution', 'stageId': 'a0b1c2d3', 'label': 'Resolution', 'value': 'resolution',
                           'order': 2, 'componentIndexes': [9], 'alwaysShow': False},
            'triage': {'id': 'st-triage', 'stageId': 'b1c2d3e4', 'label': 'Triage', 'value': 'triage',
                       'order': 1, 'componentIndexes': [1], 'alwaysShow': True},
        },
    }}},
}

# The records an update may write carry the change stamps it compares with
# the export's (who changed them last, when, and how many times).
STAMPED_TABLES = [
    'sys_hub_action_instance', 'sys_hub_action_instance_v2', 'sys_hub_flow_input', 'sys_hub_flow_logic',
    'sys_hub_flow_logic_instance_v2', 'sys_hub_flow_output', 'sys_hub_flow_variable',
    'sys_hub_sub_flow_instance_v2', 'sys_hub_trigger_instance',
]
for name in STAMPED_TABLES:
    for row in tables[name]:
        row.setdefault('sys_updated_on', '2024-05-02 10:00:00')
        row.setdefault('sys_updated_by', 'admin')
        row.setdefault('sys_mod_count', '2')

os.makedirs(os.path.join(OUT, 'tables'), exist_ok=True)
os.makedirs(os.path.join(OUT, 'processflow'), exist_ok=True)
for name, rows in tables.items():
    with open(os.path.join(OUT, 'tables', name + '.json'), 'w') as f:
        json.dump(rows, f, indent=1, ensure_ascii=False)
        f.write('\n')
for sys_id, body in processflow.items():
    with open(os.path.join(OUT, 'processflow', sys_id + '.json'), 'w') as f:
        json.dump(body, f, indent=1, ensure_ascii=False)
        f.write('\n')
print('wrote', len(tables), 'tables and', len(processflow), 'processflow answers')
